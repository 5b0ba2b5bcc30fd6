#include "host/line_stream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/line_descriptor.h"

namespace host {

namespace {
// Output is held back until a flush or until this much has collected. Each
// write to a socket costs a pass through the network stack, so the chunk is
// large; it is also what can still go out after an XOFF is seen.
constexpr size_t kOutputChunk = 16384;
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
    : options_(options) {
  socket_ = IsSocket(options_.writeFd);
  LineChannel::Options channel;
  channel.readFd = options_.readFd;
  channel.writeFd = options_.writeFd;
  if (socket_) {
    SendWithoutDelayIfTcp(options_.writeFd);
    channel.style = WriteStyle::kSocket;
  } else if ((nonBlockingOutput_ = OpenNonBlockingCopy(options_.writeFd)) >= 0) {
    channel.writeFd = nonBlockingOutput_;
    channel.style = WriteStyle::kNonBlocking;
  }
  channel_ = std::make_unique<LineChannel>(channel, std::move(wake));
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
  channel_->Drain();
  channel_.reset();
  if (nonBlockingOutput_ >= 0) close(nonBlockingOutput_);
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
  channel_->Start([this](const uint8_t* bytes, size_t count) { Received(bytes, count); });
}

void StreamLine::StopReceiving() { channel_->Stop(); }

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
  if (!bytes.empty())
    channel_->Send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool StreamLine::TransmitterEmpty() { return !channel_->Backlogged(); }

bool StreamLine::Carrier() { return !channel_->Gone() && !PeerGone(options_.readFd); }

void StreamLine::SetDtr(bool on) {
  if (on) return;
  // Dropping DTR hangs up: a socket is shut down so the caller's side sees
  // the end; any other stream can only stop being used.
  channel_->HangUp();
  pending_.clear();
  if (socket_) shutdown(options_.writeFd, SHUT_RDWR);
  if (options_.readFd != options_.writeFd && IsSocket(options_.readFd))
    shutdown(options_.readFd, SHUT_RDWR);
}

}  // namespace host
