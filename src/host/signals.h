#pragma once
// Signals that end the program or concern the terminal. The handlers only
// set flags and write a byte to a self-pipe, so a blocking wait that polls
// the pipe wakes at once, on whatever thread the signal was delivered.
//
// SIGTERM, SIGINT, SIGQUIT and SIGHUP end the program: the host's waits and
// sleeps throw ProgramExit{0} so that each main runs its exit handler. SIGHUP
// also means the line is gone. SIGPIPE is ignored (a failed write is a lost
// carrier). SIGWINCH asks the console to redraw at its new size.

#include <atomic>
#include <string>

namespace host {

// Installs the handlers once; later calls do nothing.
void InstallSignalHandlers();

// Read end of the self-pipe, for poll(); -1 before InstallSignalHandlers.
int SignalWakeDescriptor();
// Empties the self-pipe after poll() said it is readable.
void DrainSignalWakeDescriptor();

// SIGTERM, SIGINT, SIGQUIT or SIGHUP has arrived.
bool EndingSignalPending();
namespace signal_flags {
// Set by the handler of SIGHUP (signals.cpp).
extern std::atomic<bool> hangup;
}  // namespace signal_flags

// SIGHUP has arrived: the caller's line is gone, nothing more may be sent.
// Asked before every piece of output, so read where it is asked.
inline bool HangupReceived() { return signal_flags::hangup.load(); }
// Which ending signal came first, as the why of the program's end.
std::string EndingSignalWhy();
// Throws ProgramExit{0} the first time it is called after an ending signal;
// later calls return, so the exit handler's own waits do not throw again
// (they return at once instead, the program being on its way out).
void EndIfSignalled();

// True once after each SIGWINCH.
bool TakeWindowResize();

}  // namespace host
