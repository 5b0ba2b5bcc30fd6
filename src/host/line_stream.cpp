#include "host/line_stream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {
// Output is held back until a flush or until this much has collected.
constexpr size_t kOutputChunk = 4096;

bool IsSocket(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}
}  // namespace

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (!isatty(fd) || tcgetattr(fd, &original_) != 0) return;
  saved_ = true;
  termios raw = original_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
}

RawTerminal::~RawTerminal() {
  // Output still queued is written first (TCSADRAIN), then the modes return.
  if (saved_) tcsetattr(fd_, TCSADRAIN, &original_);
}

StreamLine::StreamLine(const Options& options, std::function<void()> wake)
    : options_(options), wake_(std::move(wake)) {
  socket_ = IsSocket(options_.writeFd);
  writeStyle_ = socket_ ? WriteStyle::kSocket : WriteStyle::kBlocking;
  if (options_.rawTerminals) {
    rawInput_ = std::make_unique<RawTerminal>(options_.readFd);
    if (options_.writeFd != options_.readFd)
      rawOutput_ = std::make_unique<RawTerminal>(options_.writeFd);
  }
  if (options_.closeOnEnd) {
    // The caller's connection is not handed on to programs the door starts.
    fcntl(options_.readFd, F_SETFD, FD_CLOEXEC);
    fcntl(options_.writeFd, F_SETFD, FD_CLOEXEC);
  }
  if (options_.telnet) {
    telnet_ = std::make_unique<TelnetFilter>();
    Write(telnet_->Greeting());
  }
}

StreamLine::~StreamLine() {
  StopReceiving();
  rawOutput_.reset();
  rawInput_.reset();
  if (options_.closeOnEnd) {
    close(options_.readFd);
    if (options_.writeFd != options_.readFd) close(options_.writeFd);
  }
}

void StreamLine::StartReceiving(std::function<void(uint8_t)> onByte) {
  StopReceiving();
  onByte_ = std::move(onByte);
  if (!receiver_.Start(
          options_.readFd, [this](const uint8_t* bytes, size_t count) { Received(bytes, count); },
          wake_))
    hungUp_.store(true);
}

void StreamLine::StopReceiving() { receiver_.Stop(); }

void StreamLine::Received(const uint8_t* bytes, size_t count) {
  if (!telnet_) {
    for (size_t i = 0; i < count; ++i) onByte_(bytes[i]);
    return;
  }
  decoded_.clear();
  replies_.clear();
  for (size_t i = 0; i < count; ++i) telnet_->Receive(bytes[i], &decoded_, &replies_);
  for (char c : decoded_) onByte_(static_cast<uint8_t>(c));
  if (!replies_.empty()) Write(replies_);
}

void StreamLine::Send(uint8_t byte) {
  if (telnet_)
    TelnetFilter::Escape(byte, &pending_);
  else
    pending_.push_back(static_cast<char>(byte));
  if (pending_.size() >= kOutputChunk) Flush();
}

void StreamLine::SendBytes(const uint8_t* bytes, size_t count) {
  if (telnet_) {
    for (size_t i = 0; i < count; ++i) Send(bytes[i]);
    return;
  }
  pending_.append(reinterpret_cast<const char*>(bytes), count);
  if (pending_.size() >= kOutputChunk) Flush();
}

void StreamLine::Flush() {
  if (pending_.empty()) return;
  // The buffer is kept for the next bytes rather than grown anew each time.
  Write(pending_);
  pending_.clear();
}

void StreamLine::Write(const std::string& bytes) {
  if (bytes.empty() || hungUp_.load()) return;
  std::lock_guard<std::mutex> hold(writeLock_);
  if (!WriteToLine(options_.writeFd, writeStyle_, reinterpret_cast<const uint8_t*>(bytes.data()),
                   bytes.size()))
    hungUp_.store(true);
}

bool StreamLine::Carrier() {
  return !hungUp_.load() && !receiver_.Ended() && !PeerGone(options_.readFd);
}

void StreamLine::SetDtr(bool on) {
  if (on) return;
  // Dropping DTR hangs up: a socket is shut down so the caller's side sees
  // the end; any other stream can only stop being used.
  hungUp_.store(true);
  pending_.clear();
  if (socket_) shutdown(options_.writeFd, SHUT_RDWR);
  if (options_.readFd != options_.writeFd && IsSocket(options_.readFd))
    shutdown(options_.readFd, SHUT_RDWR);
}

}  // namespace host
