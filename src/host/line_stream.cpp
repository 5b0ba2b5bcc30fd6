/*
 * Runs a line over a socket, pipe or terminal, with telnet on top if asked. Output collects in
 * pending_ and moves to the channel when the buffer fills or on Flush; received chunks arrive on
 * the channel's thread, pass the telnet filter if there is one, and reach onByte_ byte by byte.
 * The telnet greeting and replies skip pending_ and go straight to the channel.
 */
#include "host/line_stream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "host/line_descriptor.h"

namespace host {

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (!isatty(fd) || tcgetattr(fd, &original_) != 0) return;
  // Set only once original_ holds real modes, so the destructor leaves anything that is not a
  // terminal alone.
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
    pendingLimit_ = kSocketChunk;
    SendWithoutDelayIfTcp(options_.writeFd);
    channel.style = WriteStyle::kSocket;
  } else if ((nonBlockingOutput_ = OpenNonBlockingCopy(options_.writeFd)) >= 0) {
    // If no copy could be opened, the channel keeps its default blocking style on the original
    // descriptor.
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
  // Drain needs the thread stopped, and the channel must be gone before the descriptors it uses
  // are closed.
  channel_->Drain();
  channel_.reset();
  if (nonBlockingOutput_ >= 0) close(nonBlockingOutput_);
  // Undone in reverse order: when both descriptors are the same terminal, rawOutput_ saved modes
  // that were already raw, so rawInput_ has to put the true ones back last.
  rawOutput_.reset();
  rawInput_.reset();
  if (options_.closeOnEnd) {
    close(options_.readFd);
    if (options_.writeFd != options_.readFd) close(options_.writeFd);
  }
}

void StreamLine::StartReceiving(std::function<void(uint8_t)> onByte) {
  // The thread uses onByte_ without a lock, so it must not be running while the function is
  // replaced.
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
  // Sent once for the whole chunk, and not through pending_, which has no lock and is filled by
  // the sending side.
  if (!replies_.empty()) Write(replies_);
}

// With telnet even a single byte takes the run path, since it may need escaping.
void StreamLine::Send(uint8_t byte) {
  if (telnet_)
    QueueBytes(&byte, 1);
  else
    Queue(byte);
}

// The short way needs strictly more room than bytes, so it never fills the buffer and never has to
// flush. With a limit of 100 and 90 waiting, 9 bytes are copied here, while 10 go to QueuePlain,
// which flushes.
void StreamLine::SendBytes(const uint8_t* bytes, size_t count) {
  // Nearly always the bytes fit the buffer with room to spare.
  if (count < pendingLimit_ - pendingCount_ && !telnet_) {
    uint8_t* const to = pending_.data() + pendingCount_;
    pendingCount_ += count;
    std::memcpy(to, bytes, count);
    return;
  }
  QueueBytes(bytes, count);
}

void StreamLine::SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second,
                            size_t secondCount) {
  // One check covers both parts; when they do not fit, they are queued one after the other and a
  // flush may fall between or inside them.
  if (firstCount + secondCount < pendingLimit_ - pendingCount_ && !telnet_) {
    uint8_t* const to = pending_.data() + pendingCount_;
    pendingCount_ += firstCount + secondCount;
    // Either may be empty, and then without bytes behind it.
    if (firstCount != 0) std::memcpy(to, first, firstCount);
    if (secondCount != 0) std::memcpy(to + firstCount, second, secondCount);
    return;
  }
  QueueBytes(first, firstCount);
  QueueBytes(second, secondCount);
}

void StreamLine::QueueBytes(const uint8_t* bytes, size_t count) {
  if (telnet_)
    TelnetFilter::EscapeRuns(bytes, count, [this](const uint8_t* run, size_t length) { QueuePlain(run, length); });
  else
    QueuePlain(bytes, count);
}

// On entry and on return pendingCount_ is below pendingLimit_, so there is room for at least one
// byte and each turn makes progress. With a limit of 100 and 90 waiting, 250 bytes go in as 10,
// 100 and 100, each followed by a flush, and 40 stay waiting.
void StreamLine::QueuePlain(const uint8_t* bytes, size_t count) {
  if (count == 0) return;  // perhaps without bytes behind it
  for (;;) {
    const size_t room = pendingLimit_ - pendingCount_;
    const size_t take = count < room ? count : room;
    std::memcpy(pending_.data() + pendingCount_, bytes, take);
    pendingCount_ += take;
    if (pendingCount_ < pendingLimit_) return;
    Flush();
    bytes += take;
    count -= take;
    if (count == 0) return;
  }
}

void StreamLine::Queue(uint8_t byte) {
  // The index is valid because a full buffer is flushed at once, here and in QueuePlain.
  pending_[pendingCount_++] = byte;
  if (pendingCount_ == pendingLimit_) Flush();
}

void StreamLine::Flush() {
  if (pendingCount_ == 0) return;
  channel_->Send(pending_.data(), pendingCount_);
  pendingCount_ = 0;
}

void StreamLine::Write(const std::string& bytes) {
  if (!bytes.empty())
    channel_->Send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool StreamLine::Carrier() { return !channel_->Gone() && !PeerGone(options_.readFd); }

void StreamLine::SetDtr(bool on) {
  if (on) return;
  // Dropping DTR hangs up: a socket is shut down so the caller's side sees
  // the end; any other stream can only stop being used.
  channel_->HangUp();
  // Bytes not yet handed to the channel are dropped like its backlog, so no later Flush offers
  // them to the ended line.
  pendingCount_ = 0;
  // shutdown ends the connection itself, even while another process holds a copy of the
  // descriptor; close would not.
  if (socket_) shutdown(options_.writeFd, SHUT_RDWR);
  if (options_.readFd != options_.writeFd && IsSocket(options_.readFd))
    shutdown(options_.readFd, SHUT_RDWR);
}

}  // namespace host
