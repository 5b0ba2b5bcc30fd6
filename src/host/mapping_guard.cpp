#include "host/mapping_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <mutex>

namespace host {

namespace {

struct Guard {
  sigjmp_buf jump;
  const uint8_t* begin;
  size_t size;
};

// The read this thread is running, for the handler (which runs on the
// thread that faulted).
thread_local Guard* activeGuard = nullptr;

struct sigaction previousAction;

void OnBusError(int signalNumber, siginfo_t* info, void* context) {
  Guard* const guard = activeGuard;
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (guard != nullptr && address - reinterpret_cast<uintptr_t>(guard->begin) < guard->size) {
    siglongjmp(guard->jump, 1);
  }
  if (previousAction.sa_flags & SA_SIGINFO) {
    previousAction.sa_sigaction(signalNumber, info, context);
  } else if (previousAction.sa_handler == SIG_DFL || previousAction.sa_handler == SIG_IGN) {
    // The faulting access runs again on return and now ends the program as
    // it would have without the guard.
    signal(SIGBUS, SIG_DFL);
  } else {
    previousAction.sa_handler(signalNumber);
  }
}

void InstallHandlerOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    // The jump saves no signal mask (that would cost a system call on every
    // read); the rare way out through the handler opens the signal again.
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &action, &previousAction);
  });
}

}  // namespace

bool RunGuardingMapping(const uint8_t* mapping, size_t mappedLength, size_t size,
                        const std::function<void(const uint8_t*, size_t)>& look) {
  InstallHandlerOnce();
  Guard guard;
  guard.begin = mapping;
  guard.size = mappedLength;
  Guard* const outer = activeGuard;
  if (sigsetjmp(guard.jump, 0) != 0) {
    // Left by a jump out of the handler, so the signal may still be blocked
    // as it is while its handler runs; the next fault must find it open.
    sigset_t busError;
    sigemptyset(&busError);
    sigaddset(&busError, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &busError, nullptr);
    activeGuard = outer;
    return false;
  }
  activeGuard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  look(mapping, size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  activeGuard = outer;
  return true;
}

}  // namespace host
