#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/program_exit.h"

namespace host {

namespace {

std::atomic<bool> installed{false};
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t windowResized = 0;
std::atomic<bool> endThrown{false};

static_assert(std::atomic<bool>::is_always_lock_free);

void WakeWaits() {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already wakes every wait; the byte is not needed then.
  [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void OnEndingSignal(int signalNumber) {
  if (signalNumber == SIGHUP) hangup = 1;
  endingSignal = 1;
  WakeWaits();
}

void OnWindowChange(int) {
  windowResized = 1;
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

bool EndingSignalPending() { return endingSignal != 0; }

bool HangupReceived() { return hangup != 0; }

void EndIfSignalled() {
  if (endingSignal == 0) return;
  if (endThrown.exchange(true)) return;
  throw ProgramExit{0};
}

bool TakeWindowResize() {
  if (windowResized == 0) return false;
  windowResized = 0;
  return true;
}

}  // namespace host
