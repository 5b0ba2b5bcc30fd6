// The signal flags once set stay set for the whole process, so each case
// runs in a child process of its own (a death test that exits normally).

#include "host/signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "host/program_exit.h"

namespace {

// Exit codes of the child: which step failed.
enum Step { kAllWell = 0, kNoWake = 10, kNotPending, kHangupSeen, kNoThrow, kThrewTwice };

// A signal that lands on another thread (as it may land on the line's
// receiver thread) wakes the pipe and is seen by this thread; the first
// look throws, later ones return.
[[noreturn]] void EndingSignalOnAnotherThread(int signalNumber) {
  host::InstallSignalHandlers();
  // raise() on a thread delivers the signal to that very thread.
  std::thread other([signalNumber] { raise(signalNumber); });

  pollfd wake = {host::SignalWakeDescriptor(), POLLIN, 0};
  if (poll(&wake, 1, 10000) != 1) std::_Exit(kNoWake);
  // Looked at before the pipe is read, as a wait that checks first does.
  if (!host::EndingSignalPending()) std::_Exit(kNotPending);
  host::DrainSignalWakeDescriptor();
  other.join();
  if (host::HangupReceived() != (signalNumber == SIGHUP)) std::_Exit(kHangupSeen);
  try {
    host::EndIfSignalled();
    std::_Exit(kNoThrow);
  } catch (const host::ProgramExit& end) {
    if (end.code != 0) std::_Exit(kNoThrow);
  }
  try {
    host::EndIfSignalled();
  } catch (const host::ProgramExit&) {
    std::_Exit(kThrewTwice);
  }
  // exit, not _Exit: a race that ThreadSanitizer saw then fails the test.
  std::exit(kAllWell);
}

TEST(SignalsTest, EndingSignalsOnAnyThreadWakeAndEndOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signalNumber : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    EXPECT_EXIT(EndingSignalOnAnotherThread(signalNumber), testing::ExitedWithCode(kAllWell), "")
        << strsignal(signalNumber);
  }
}

}  // namespace
