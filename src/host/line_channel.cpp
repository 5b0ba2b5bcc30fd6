/*
 * Runs one thread that polls a line's descriptors while the door sends from its own side. Send
 * writes directly until the line is full, then leaves the rest in backlog_, which Serve empties as
 * room comes. lock_ guards the backlog and the step to gone, lookLock_ the ClockMoved handshake,
 * and the eventfd interrupts the poll. wake_ is called with neither lock held. Once gone_ is set
 * nothing clears it, so a restarted thread ends at once. Drain belongs after Stop.
 */
#include "host/line_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "host/line_descriptor.h"
#include "host/signals.h"
#include "host/system_clock.h"

namespace host {

namespace {
// A descriptor that may block takes at most this much after it reported
// room, so the write cannot block (a pipe with room has a page free).
constexpr size_t kBlockingPiece = 512;
// How long one pass of the closing drain waits for room.
constexpr int kDrainSliceMilliseconds = 100;
constexpr size_t kReadChunk = 1024;
}  // namespace

LineChannel::LineChannel(Options options, std::function<void()> wake)
    : options_(std::move(options)), wake_(std::move(wake)) {
  // If this fails, control_ stays negative and Start reports the line as gone.
  control_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

LineChannel::~LineChannel() {
  // The thread polls control_, so it has to be joined before the descriptor is closed.
  Stop();
  if (control_ >= 0) close(control_);
}

int64_t LineChannel::Now() const {
  return options_.clock ? options_.clock() : MonotonicMilliseconds();
}

bool LineChannel::Start(std::function<void(const uint8_t*, size_t)> onChunk) {
  Stop();
  if (control_ >= 0) {
    {
      std::lock_guard<std::mutex> hold(lookLock_);
      // Earlier looks count as answered, and serving_ is set before the thread exists, so a
      // ClockMoved right after Start waits for the first pass instead of returning early.
      looksDone_ = looksAsked_;
      serving_ = true;
    }
    try {
      thread_ = std::thread(&LineChannel::Run, this, std::move(onChunk));
      return true;
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> hold(lookLock_);
      serving_ = false;
    }
  }
  MarkGone();
  return false;
}

// Takes a number for its request and waits until a pass that began after it has finished. If a
// pass read 2 as the count and this request is 3, LooksDone(2) does not release it; the kick
// brings another pass, which reports 3. serving_ turning false releases it as well.
void LineChannel::ClockMoved() {
  std::unique_lock<std::mutex> hold(lookLock_);
  if (!serving_) return;
  const uint64_t asked = ++looksAsked_;
  Kick();
  looked_.wait(hold, [&] { return looksDone_ >= asked || !serving_; });
}

uint64_t LineChannel::LooksAsked() {
  std::lock_guard<std::mutex> hold(lookLock_);
  return looksAsked_;
}

void LineChannel::LooksDone(uint64_t asked) {
  {
    std::lock_guard<std::mutex> hold(lookLock_);
    if (asked <= looksDone_) return;
    looksDone_ = asked;
  }
  looked_.notify_all();
}

void LineChannel::Stop() {
  if (!thread_.joinable()) return;
  // Set before the kick, so that the woken thread finds it; cleared after the join, so that Start
  // can be used again.
  stop_.store(true);
  Kick();
  thread_.join();
  stop_.store(false);
}

void LineChannel::Kick() {
  const uint64_t one = 1;
  // Kicks that come before the thread reads the eventfd add up in its counter and cause one
  // wake-up.
  while (write(control_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void LineChannel::NoteBacklogLocked() { backlogged_.store(!backlog_.empty(), std::memory_order_release); }

void LineChannel::HangUp() {
  std::lock_guard<std::mutex> hold(lock_);
  MarkGoneLocked();
  if (thread_.joinable()) Kick();  // the thread has nothing more to do
}

void LineChannel::MarkGoneLocked() {
  // Send tests gone_ under the same lock, so nothing can be queued after the backlog is cleared
  // here.
  gone_.store(true, std::memory_order_release);
  backlog_.clear();
  NoteBacklogLocked();
}

void LineChannel::MarkGone() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    MarkGoneLocked();
  }
  wake_();
}

// Running out of room is no failure: the count so far is returned, and it may be 0. An error
// returns -1 even after part was written, and the callers then mark the line gone.
ssize_t LineChannel::WriteNow(const uint8_t* bytes, size_t count) {
  const int fd = options_.writeFd;
  size_t done = 0;
  while (done < count) {
    const size_t left = count - done;
    ssize_t wrote;
    switch (options_.style) {
      case WriteStyle::kSocket:
        wrote = send(fd, bytes + done, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        break;
      case WriteStyle::kNonBlocking:
        wrote = write(fd, bytes + done, left);
        break;
      default: {
        // Room is asked for again before every piece: 1200 bytes go out as 512, 512 and 176, with
        // a poll ahead of each.
        pollfd out = {fd, POLLOUT, 0};
        if (poll(&out, 1, 0) <= 0) return static_cast<ssize_t>(done);
        if ((out.revents & POLLOUT) == 0)
          return (out.revents & (POLLERR | POLLHUP | POLLNVAL)) ? -1 : static_cast<ssize_t>(done);
        wrote = write(fd, bytes + done, std::min(left, kBlockingPiece));
        break;
      }
    }
    if (wrote < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return -1;  // EPIPE, ECONNRESET, EIO after a hang-up
    }
    done += static_cast<size_t>(wrote);
  }
  return static_cast<ssize_t>(done);
}

bool LineChannel::Send(const uint8_t* bytes, size_t count) {
  bool failed = false, kick = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (gone_.load(std::memory_order_relaxed)) return false;
    // Bytes may go out directly only when none are waiting, or they would overtake the backlog. If
    // 4 of 10 are taken, the other 6 are queued and the thread is kicked. With a backlog already
    // there no kick is needed, as the thread is watching for room.
    if (backlog_.empty()) {
      const ssize_t sent = WriteNow(bytes, count);
      if (sent < 0) {
        MarkGoneLocked();
        failed = true;
      } else {
        bytes += sent;
        count -= static_cast<size_t>(sent);
        kick = count > 0;  // the thread starts watching for room
      }
    }
    if (!failed && count > 0) {
      backlog_.append(reinterpret_cast<const char*>(bytes), count);
      NoteBacklogLocked();
    }
  }
  if (failed) {
    wake_();
    return false;
  }
  if (kick) Kick();
  return true;
}

ssize_t LineChannel::SendBacklogLocked() {
  const ssize_t sent =
      WriteNow(reinterpret_cast<const uint8_t*>(backlog_.data()), backlog_.size());
  if (sent > 0) {
    backlog_.erase(0, static_cast<size_t>(sent));
    NoteBacklogLocked();
  }
  return sent;
}

bool LineChannel::SendBacklog() {
  bool progress = false, tell = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Looked at again under the lock, because HangUp may have cleared the backlog since the poll.
    if (backlog_.empty() || gone_.load(std::memory_order_relaxed)) return false;
    const ssize_t sent = SendBacklogLocked();
    if (sent < 0) {
      MarkGoneLocked();
      tell = true;
    } else {
      progress = sent > 0;
      tell = backlog_.empty();  // a door waiting for room may go on
    }
  }
  if (tell) wake_();
  return progress;
}

bool LineChannel::Receive(const std::function<void(const uint8_t*, size_t)>& onChunk,
                          short events) {
  if (events & POLLNVAL) return false;
  uint8_t buffer[kReadChunk];
  // Reads once per pass, even if poll reported a hang-up, so bytes that came before the end are
  // still delivered. What exceeds the buffer makes the next poll return at once.
  const ssize_t got = read(options_.readFd, buffer, sizeof buffer);
  if (got > 0) {
    onChunk(buffer, static_cast<size_t>(got));
    wake_();
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
    return (events & (POLLHUP | POLLERR)) == 0;  // nothing to read beside a hang-up
  return false;  // end of file, EIO after a hang-up, or another read error
}

void LineChannel::Run(std::function<void(const uint8_t*, size_t)> onChunk) {
  // Whichever way Serve returns, serving_ is cleared afterwards, so a ClockMoved in progress
  // cannot wait for a thread that has ended.
  Serve(onChunk);
  {
    std::lock_guard<std::mutex> hold(lookLock_);
    serving_ = false;
  }
  looked_.notify_all();
}

void LineChannel::Serve(const std::function<void(const uint8_t*, size_t)>& onChunk) {
  const bool ownWriteFd = options_.writeFd != options_.readFd;
  // A carrier found missing at the first look wakes the door too: the
  // thread may start after it dropped.
  bool carrierSeen = true;
  int64_t nextLook = Now() + kLookIntervalMilliseconds;
  // The stall watch, while there is a backlog: when output last moved, and
  // what the kernel still held for the caller at the last look.
  bool watchingStall = false;
  int64_t lastProgress = 0;
  size_t notTaken = 0;

  while (!stop_.load() && !Gone()) {
    const bool backlogged = Backlogged();
    const bool looking = backlogged || static_cast<bool>(options_.carrierDetect);
    int timeout = -1;
    // Without anything to look at, or with an injected clock, poll waits for an event alone.
    // Otherwise it waits out the rest of the interval: with nextLook at 5000 and the time 4300,
    // that is 700 ms.
    if (looking && !options_.clock)
      timeout = static_cast<int>(std::clamp<int64_t>(nextLook - Now(), 0, kLookIntervalMilliseconds));
    pollfd fds[3] = {{control_, POLLIN, 0},
                     {options_.readFd, POLLIN | POLLRDHUP, 0},
                     {options_.writeFd, static_cast<short>(backlogged ? POLLOUT : 0), 0}};
    if (poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      MarkGone();
      return;
    }
    // Emptied before LooksAsked is read. ClockMoved counts its request before it kicks, so a kick
    // consumed here has its request included, and a later one leaves the eventfd readable for
    // another pass.
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t ignored = read(control_, &count, sizeof count);
    }
    // What this pass reads of the clock comes after the looks asked so far.
    const uint64_t looksAsked = LooksAsked();
    if (fds[1].revents != 0 && !Receive(onChunk, fds[1].revents)) {
      MarkGone();
      return;
    }
    // A separate output descriptor reports its own end (a closed pipe).
    if (ownWriteFd && (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) &&
        !(fds[2].revents & POLLOUT)) {
      MarkGone();
      return;
    }
    const bool moved = (fds[2].revents & POLLOUT) && SendBacklog();

    const int64_t now = Now();
    // An emptied backlog ends the watch, so the next one starts with the full limit.
    if (!Backlogged()) {
      watchingStall = false;
    } else if (!watchingStall) {
      watchingStall = true;
      lastProgress = now;
      notTaken = BytesNotYetTaken(options_.writeFd);
    } else if (moved) {
      lastProgress = now;
    }
    if (looking && now >= nextLook) {
      nextLook = now + kLookIntervalMilliseconds;
      if (options_.carrierDetect) {
        const bool carrier = options_.carrierDetect();
        // Only the change from present to missing wakes the door. The loop goes on, and a carrier
        // that returns can be reported missing again.
        if (carrierSeen && !carrier) wake_();
        carrierSeen = carrier;
      }
      if (watchingStall) {
        // The caller's side taking bytes from the kernel is progress too.
        const size_t taken = BytesNotYetTaken(options_.writeFd);
        // A queue down from 8000 to 6000 bytes counts as progress even if this side wrote nothing.
        // The new figure becomes the base either way. With the last progress at 10000, the look at
        // 69000 lets the line live and one at 70000 ends it.
        if (taken < notTaken) lastProgress = now;
        notTaken = taken;
        if (now - lastProgress >= kStallLimitMilliseconds) {
          MarkGone();
          return;
        }
      }
    }
    // Reported last, so when ClockMoved returns, the carrier and stall checks of that pass are
    // done.
    LooksDone(looksAsked);
  }
}

void LineChannel::Drain() {
  int64_t lastProgress = Now();
  size_t notTaken = BytesNotYetTaken(options_.writeFd);
  // Each wait lasts at most one slice, so an ending signal is noticed soon even when the line
  // takes nothing.
  while (Backlogged() && !Gone() && !EndingSignalPending()) {
    pollfd out = {options_.writeFd, POLLOUT, 0};
    const int ready = poll(&out, 1, kDrainSliceMilliseconds);
    bool moved = false;
    if (ready > 0 && (out.revents & POLLOUT)) {
      moved = SendBacklog();
    } else if (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      MarkGone();
      return;
    }
    const size_t taken = BytesNotYetTaken(options_.writeFd);
    if (taken < notTaken) moved = true;
    notTaken = taken;
    const int64_t now = Now();
    // The grace counts from the last progress, not from the start: a slow line that keeps taking
    // bytes may drain for much longer than a second.
    if (moved)
      lastProgress = now;
    else if (now - lastProgress >= kCloseGraceMilliseconds)
      return;
  }
}

}  // namespace host
