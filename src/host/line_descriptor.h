#pragma once
// What every line backend does with its descriptor: a receiver thread that
// hands each received byte on as it arrives, and writing that notices a
// peer which has gone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace host {

// Reads the descriptor on a thread of its own until stopped or until the
// line ends (end of file, hang-up, a read error). Each chunk read is given
// to onChunk, then wake() is called; the end of the line sets `ended` and
// wakes too.
class LineReceiver {
 public:
  LineReceiver() = default;
  ~LineReceiver();
  LineReceiver(const LineReceiver&) = delete;
  LineReceiver& operator=(const LineReceiver&) = delete;

  // False when the thread could not be started (no pipe): the line then
  // counts as ended.
  bool Start(int fd, std::function<void(const uint8_t*, size_t)> onChunk,
             std::function<void()> wake);
  void Stop();
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

 private:
  void Run(int fd);

  std::function<void(const uint8_t*, size_t)> onChunk_;
  std::function<void()> wake_;
  std::atomic<bool> ended_{false};
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

// How writes reach the descriptor.
enum class WriteStyle {
  kBlocking,     // a pipe or terminal shared with others: written as it is
  kNonBlocking,  // a descriptor opened non-blocking by the backend
  kSocket,       // send() without blocking and without SIGPIPE
};

// Writes all bytes, waiting for room in the descriptor. False when the peer
// is gone (write error, hang-up). Bytes that find no room for a long time
// are given up, and the line still counts as there.
bool WriteToLine(int fd, WriteStyle style, const uint8_t* bytes, size_t count);

// True when the far end of the descriptor has gone (closed, shut down its
// sending side, hung up), asked without waiting: a carrier test must not
// depend on how soon the receiver thread has run.
bool PeerGone(int fd);

// The errno text for a failed open: "<device>: <reason>".
std::string DescribeError(const std::string& device, int errorNumber);

}  // namespace host
