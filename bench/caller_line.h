#pragma once
// The caller's connection as a BBS hands it to a door: one TCP connection
// over the loopback, the door's end given to the door, the caller's end
// read by the measurement as a terminal program would.

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

struct Connection {
  int door = -1;    // the end the door (or its peer) writes to
  int caller = -1;  // the end the measurement reads
};

// A connected pair over the loopback, both ends close-on-exec; with
// `noDelay`, TCP_NODELAY is set on the door's end before it is handed over.
Connection ConnectLoopback(bool noDelay = false);
void CloseEnd(int& fd);

// What the caller's end has received, until the bytes end with `ending`
// (or, with an empty `ending`, until `count` bytes have come), or until the
// end of the stream.
class CallerReader {
 public:
  CallerReader(int fd, std::string_view ending, size_t count = 0, std::string* keep = nullptr)
      : fd_(fd), ending_(ending), count_(count), keep_(keep) {}

  // One read of whatever is there (blocking when nothing is).
  void ReadOnce();
  void ReadToEnd() {
    while (!Done()) ReadOnce();
  }
  bool Done() const { return done_; }
  size_t Received() const { return received_; }
  int Fd() const { return fd_; }

 private:
  int fd_;
  std::string ending_;
  size_t count_;
  std::string* keep_;  // everything received is appended here when given
  std::string tail_;
  size_t received_ = 0;
  bool done_ = false;
};

}  // namespace bench
