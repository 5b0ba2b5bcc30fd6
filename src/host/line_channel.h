#pragma once
// One line's descriptors and the thread that serves them (what were the
// UART's receive interrupt and its transmitter). Received bytes are handed
// on as they arrive. Output is written at once as far as the line takes it
// without waiting; what it cannot take yet (the backlog) the thread sends as
// room comes, so the door never blocks in a write. The thread also watches
// for the end of the line - end of file, hang-up, a read or write error,
// output that finds no room for a minute, carrier detect dropping - and wakes
// the door's waits on every change that concerns them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace host {

// How writes reach the descriptor.
enum class WriteStyle {
  kBlocking,     // may block: written only after it reported room, in small pieces
  kNonBlocking,  // opened non-blocking by the backend
  kSocket,       // send() without blocking and without SIGPIPE
};

class LineChannel {
 public:
  // Output that finds no room this long means the caller is gone.
  static constexpr int64_t kStallLimitMilliseconds = 60000;
  // How long the last output may find no room when the line closes.
  static constexpr int64_t kCloseGraceMilliseconds = 1000;
  // How often the thread looks at the modem lines and the stall watch.
  static constexpr int64_t kLookIntervalMilliseconds = 1000;

  struct Options {
    int readFd = -1;
    int writeFd = -1;
    WriteStyle style = WriteStyle::kBlocking;
    // Carrier detect of a device with modem lines, looked at once a second;
    // empty when there is none to look at.
    std::function<bool()> carrierDetect;
    // Monotonic milliseconds for the stall watch and the looks at carrier
    // detect; empty: the system's. An injected clock moves only when told:
    // the thread then looks at it when ClockMoved says so, never after a
    // real interval.
    std::function<int64_t()> clock;
  };

  // `wake` is called from the thread after received bytes were handed on,
  // when the backlog has all gone out, when carrier detect drops, and when
  // the line is gone.
  LineChannel(Options options, std::function<void()> wake);
  ~LineChannel();
  LineChannel(const LineChannel&) = delete;
  LineChannel& operator=(const LineChannel&) = delete;

  // Starts the thread; each chunk received goes to onChunk. False when it
  // could not be started: the line then counts as gone.
  bool Start(std::function<void(const uint8_t*, size_t)> onChunk);
  // Stops the thread; the line itself goes on, with its backlog.
  void Stop();
  // With an injected clock: wakes the thread to look at the time as it is
  // now, and returns once it has looked (at once when it has ended).
  void ClockMoved();

  // Sends the bytes, or queues what the line cannot take now behind the
  // backlog. False when the line is gone (nothing is kept then).
  bool Send(const uint8_t* bytes, size_t count);
  // Output waits for room.
  bool Backlogged() const { return backlogged_.load(std::memory_order_acquire); }
  // Before the line closes, with the thread stopped: sends the backlog as
  // long as the line takes it, giving up after kCloseGraceMilliseconds
  // without progress, or at once when the program is ending or the line gone.
  void Drain();

  // The line has ended (peer closed or hung up, an error, a stalled output)
  // or was hung up.
  bool Gone() const { return gone_.load(std::memory_order_acquire); }
  // Drops DTR on a stream: the line ends here and its backlog is dropped.
  void HangUp();

 private:
  void Run(std::function<void(const uint8_t*, size_t)> onChunk);
  void Serve(const std::function<void(const uint8_t*, size_t)>& onChunk);
  // ClockMoved's side in the thread: the looks asked for so far, and that
  // a pass which began after `asked` of them has looked.
  uint64_t LooksAsked();
  void LooksDone(uint64_t asked);
  // Reads what is there; false when the line has ended.
  bool Receive(const std::function<void(const uint8_t*, size_t)>& onChunk, short events);
  // Writes as much as the descriptor takes without waiting; the count
  // written, or -1 when the line failed.
  ssize_t WriteNow(const uint8_t* bytes, size_t count);
  // Under lock_: sends from the backlog; the count sent, -1 on failure.
  ssize_t SendBacklogLocked();
  // Sends from the backlog on room; true when something went out.
  bool SendBacklog();
  void MarkGoneLocked();
  // Under lock_, after the backlog changed: what Backlogged answers.
  void NoteBacklogLocked();
  void MarkGone();
  void Kick();
  int64_t Now() const;

  Options options_;
  std::function<void()> wake_;
  mutable std::mutex lock_;
  std::string backlog_;  // guarded by lock_
  // Whether backlog_ holds anything, for the door's check on every write
  // without taking the lock; stored under lock_ whenever backlog_ changes.
  std::atomic<bool> backlogged_{false};
  std::atomic<bool> gone_{false};
  std::atomic<bool> stop_{false};
  int control_ = -1;  // eventfd: a stop request, new backlog or a moved clock
  std::mutex lookLock_;
  std::condition_variable looked_;
  uint64_t looksAsked_ = 0;  // guarded by lookLock_, as the two below
  uint64_t looksDone_ = 0;
  bool serving_ = false;     // the thread runs and answers ClockMoved
  std::thread thread_;
};

}  // namespace host
