#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/program_exit.h"

namespace host {

// Read on every piece of output, through the header (an atomic like the
// flags below).
std::atomic<bool> signal_flags::hangup{false};

namespace {

using signal_flags::hangup;

std::atomic<bool> installed{false};
int wakePipe[2] = {-1, -1};
// Atomics, not volatile sig_atomic_t: the handler may run on the receiver
// thread while the door's thread reads the flags. Lock-free, so they are
// safe in a handler too.
std::atomic<bool> endingSignal{false};
std::atomic<bool> windowResized{false};
std::atomic<bool> endThrown{false};
std::atomic<int> endingSignalNumber{0};

static_assert(std::atomic<bool>::is_always_lock_free);

void WakeWaits() {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already wakes every wait; the byte is not needed then.
  [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void OnEndingSignal(int signalNumber) {
  if (signalNumber == SIGHUP) hangup.store(true);
  int none = 0;
  endingSignalNumber.compare_exchange_strong(none, signalNumber);
  endingSignal.store(true);
  WakeWaits();
}

void OnWindowChange(int) {
  windowResized.store(true);
  WakeWaits();
}

void Handle(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  if (installed.exchange(true)) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  Handle(SIGTERM, OnEndingSignal);
  Handle(SIGINT, OnEndingSignal);
  // Ctrl-\ on the sysop's terminal: by default it would end the program at
  // once, skipping the exit handler and leaving the terminal in raw mode.
  Handle(SIGQUIT, OnEndingSignal);
  Handle(SIGHUP, OnEndingSignal);
  Handle(SIGWINCH, OnWindowChange);
  signal(SIGPIPE, SIG_IGN);
}

int SignalWakeDescriptor() { return wakePipe[0]; }

void DrainSignalWakeDescriptor() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool EndingSignalPending() { return endingSignal.load(); }

std::string EndingSignalWhy() {
  switch (endingSignalNumber.load()) {
    case SIGHUP: return "hang-up signal (SIGHUP): the caller's line is gone";
    case SIGTERM: return "ended by SIGTERM";
    case SIGINT: return "ended by SIGINT";
    case SIGQUIT: return "ended by SIGQUIT";
    default: return {};
  }
}

void EndIfSignalled() {
  if (!endingSignal.load()) return;
  if (endThrown.exchange(true)) return;
  throw ProgramExit{0, false, EndingSignalWhy()};
}

bool TakeWindowResize() { return windowResized.exchange(false); }

}  // namespace host
