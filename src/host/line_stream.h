#pragma once
// Stream lines: the door's standard input and output ("stdio"), an
// inherited descriptor ("fd:N") or an inherited telnet socket
// ("telnet:N"). The carrier is there until the peer closes; DTR off hangs
// up; CTS is always set and rates and formats have no effect.

#include <termios.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "host/line_channel.h"
#include "host/line_telnet.h"
#include "host/serial_line.h"

namespace host {

// Puts a terminal into raw mode for the session and back as it was: no
// echo, no line editing, no signal keys, no output processing.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  bool saved_ = false;
  termios original_{};
};

class StreamLine : public SerialLine {
 public:
  struct Options {
    int readFd = -1;
    int writeFd = -1;
    bool closeOnEnd = false;  // an inherited descriptor the line now owns
    bool rawTerminals = false;  // standard input/output that may be terminals
    bool telnet = false;
  };
  StreamLine(const Options& options, std::function<void()> wake);
  ~StreamLine() override;

  void StartReceiving(std::function<void(uint8_t)> onByte) override;
  void StopReceiving() override;
  void Send(uint8_t byte) override;
  void SendBytes(const uint8_t* bytes, size_t count) override;
  void SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second, size_t secondCount) override;
  void Flush() override;
  bool Carrier() override;
  bool ClearToSend() override { return true; }
  // Everything sent so far has gone to the line: nothing waits for room.
  bool TransmitterEmpty() override { return !channel_->Backlogged(); }
  bool ReadyToSend() override { return !channel_->Backlogged(); }  // CTS is always up
  void SetDtr(bool on) override;
  void SetRts(bool) override {}
  void SetDivisor(uint16_t divisor) override { divisor_ = divisor; }
  void SetLineControl(uint8_t lineControl) override { lineControl_ = lineControl; }

 private:
  void Received(const uint8_t* bytes, size_t count);
  // One byte into the output buffer, which is written when it is full.
  void Queue(uint8_t byte);
  // SendBytes when the bytes fill the buffer or go to a telnet client.
  void QueueBytes(const uint8_t* bytes, size_t count);
  // Into the output buffer as they are, written whenever it is full.
  void QueuePlain(const uint8_t* bytes, size_t count);
  // Straight to the channel (the receiver answers telnet negotiation).
  void Write(const std::string& bytes);

  Options options_;
  std::function<void(uint8_t)> onByte_;
  bool socket_ = false;
  int nonBlockingOutput_ = -1;  // our own copy of the output descriptor
  std::unique_ptr<RawTerminal> rawInput_, rawOutput_;
  std::unique_ptr<TelnetFilter> telnet_;
  std::string decoded_, replies_;  // the receiver's own scratch space
  // Output is held back until a flush or until the buffer is full; what it
  // holds is also what can still go out after an XOFF is seen. Each write
  // to a socket costs a pass through the network stack (on the loopback the
  // receiver's side too), so a socket's buffer is large: a display file goes
  // out in writes of the size it is read in, and the socket itself holds
  // more than that for the caller anyway. A pipe or a terminal keeps 16 KB.
  static constexpr size_t kOutputChunk = 16384;
  static constexpr size_t kSocketChunk = 65536;
  std::array<uint8_t, kSocketChunk> pending_;
  size_t pendingLimit_ = kOutputChunk;
  size_t pendingCount_ = 0;
  std::unique_ptr<LineChannel> channel_;
  uint16_t divisor_ = 0;
  uint8_t lineControl_ = 0;
};

}  // namespace host
