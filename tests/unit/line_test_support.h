#pragma once
// What the line tests share: the door side of a line as the receiver
// thread feeds it, the far end of a socket pair or pseudo-terminal, and
// waits with a generous deadline for what the line's thread does.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/line_backends.h"

namespace line_test {

using namespace std::chrono_literals;

// Generous: only a broken backend ever waits this long.
inline constexpr auto kPatience = 10s;

// What the door side of a line receives, gathered from the receiver thread.
class Received {
 public:
  std::function<void(uint8_t)> OnByte() {
    return [this](uint8_t byte) {
      std::lock_guard<std::mutex> hold(lock_);
      bytes_.push_back(static_cast<char>(byte));
    };
  }
  std::function<void()> Wake() {
    return [this] {
      std::lock_guard<std::mutex> hold(lock_);
      ++wakes_;
      changed_.notify_all();
    };
  }
  // Waits until `count` bytes have come; returns what came.
  std::string Await(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, kPatience, [&] { return bytes_.size() >= count; });
    return bytes_;
  }
  int Wakes() {
    std::lock_guard<std::mutex> hold(lock_);
    return wakes_;
  }
  // Waits until the wake count passes `seen`; false when it never did.
  bool AwaitWakeAfter(int seen) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, kPatience, [&] { return wakes_ > seen; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::string bytes_;
  int wakes_ = 0;
};

// Reads from a descriptor until `count` bytes came or the patience ends.
inline std::string ReadPeer(int fd, size_t count) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd in = {fd, POLLIN, 0};
    if (poll(&in, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The line of COMn, or null with *reason set.
inline std::unique_ptr<host::SerialLine> Open(int port, Received& received, std::string* reason) {
  host::OpenedLine line = host::OpenLineBackend(port, "", received.Wake());
  if (!line) {
    if (reason) *reason = line.error();
    return nullptr;
  }
  return std::move(*line);
}

inline void WritePeer(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Polls a condition of the line with a deadline (carrier loss is seen by
// the receiver thread, not at once).
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Sets TMARK_COMn for one test and puts it back.
class LineSettingScope {
 public:
  LineSettingScope(int port, const std::string& value) : name_("TMARK_COM" + std::to_string(port)) {
    if (const char* old = std::getenv(name_.c_str())) {
      had_ = true;
      old_ = old;
    }
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~LineSettingScope() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  void ClosePeer() {
    close(fds[1]);
    fds[1] = -1;
  }
  int door() const { return fds[0]; }
  int peer() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

struct PseudoTerminal {
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    path = ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
  void CloseMaster() {
    close(master);
    master = -1;
  }
  termios SlaveModes() const {
    termios modes{};
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &modes);
    close(fd);
    return modes;
  }
  int master = -1;
  std::string path;
};

}  // namespace line_test
