#include "host/line_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/signals.h"

namespace host {

namespace {
// How long output may find no room before it is given up.
constexpr int kStallLimitMilliseconds = 60000;
constexpr int kPollSliceMilliseconds = 1000;
// A blocking descriptor takes at most this much at once after it reported
// room, so a pipe's write does not block.
constexpr size_t kBlockingChunk = 512;
}  // namespace

LineReceiver::~LineReceiver() { Stop(); }

bool LineReceiver::Start(int fd, std::function<void(const uint8_t*, size_t)> onChunk,
                         std::function<void()> wake) {
  Stop();
  onChunk_ = std::move(onChunk);
  wake_ = std::move(wake);
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
    stopPipe_[0] = stopPipe_[1] = -1;
    ended_.store(true, std::memory_order_release);
    return false;
  }
  thread_ = std::thread([this, fd] { Run(fd); });
  return true;
}

void LineReceiver::Stop() {
  if (thread_.joinable()) {
    const char stop = 1;
    while (write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int& end : stopPipe_) {
    if (end >= 0) close(end);
    end = -1;
  }
}

void LineReceiver::Run(int fd) {
  uint8_t buffer[1024];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;  // stopped: the line itself goes on
    if (fds[0].revents & POLLNVAL) break;
    if (fds[0].revents == 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      onChunk_(buffer, static_cast<size_t>(got));
      wake_();
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing to read beside a hang-up or an error: the line is gone.
      if (fds[0].revents & (POLLHUP | POLLERR)) break;
      continue;
    }
    break;  // end of file, EIO after a hang-up, or another read error
  }
  ended_.store(true, std::memory_order_release);
  wake_();
}

namespace {

enum class Room { kReady, kNotYet, kGone, kGiveUp };

// One slice of waiting for room to write.
Room AwaitRoom(int fd, int* stalled) {
  pollfd out = {fd, POLLOUT, 0};
  const int ready = poll(&out, 1, kPollSliceMilliseconds);
  // The program is ending (or the caller hung up): stuck output is given up.
  if (ready <= 0 && EndingSignalPending()) return Room::kGiveUp;
  if (ready < 0) return errno == EINTR ? Room::kNotYet : Room::kGone;
  if (ready == 0) {
    *stalled += kPollSliceMilliseconds;
    return *stalled >= kStallLimitMilliseconds ? Room::kGiveUp : Room::kNotYet;
  }
  if ((out.revents & POLLOUT) == 0) return Room::kGone;  // hang-up or error only
  return Room::kReady;
}

}  // namespace

bool WriteToLine(int fd, WriteStyle style, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  int stalled = 0;
  // A descriptor that cannot block is written at once and waited on only
  // when it is full; a blocking one only after it reported room.
  bool waitForRoom = style == WriteStyle::kBlocking;
  while (done < count) {
    if (waitForRoom) {
      const Room room = AwaitRoom(fd, &stalled);
      if (room == Room::kGiveUp) return true;
      if (room == Room::kGone) return false;
      if (room == Room::kNotYet) continue;
    }
    ssize_t wrote;
    const size_t left = count - done;
    switch (style) {
      case WriteStyle::kSocket:
        wrote = send(fd, bytes + done, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        break;
      case WriteStyle::kBlocking:
        wrote = write(fd, bytes + done, std::min(left, kBlockingChunk));
        break;
      default:
        wrote = write(fd, bytes + done, left);
        break;
    }
    if (wrote < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) waitForRoom = true;
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
    stalled = 0;
    waitForRoom = style == WriteStyle::kBlocking;
  }
  return true;
}

bool PeerGone(int fd) {
  pollfd probe = {fd, POLLRDHUP, 0};
  if (poll(&probe, 1, 0) < 0) return false;
  return (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::string DescribeError(const std::string& device, int errorNumber) {
  return device + ": " + std::strerror(errorNumber);
}

}  // namespace host
