#pragma once
// Starting the measured programs directly (posix_spawn: no shell, no
// language runtime in between) and collecting what the kernel counted.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct SpawnRequest {
  std::vector<std::string> argv;                          // argv[0] is the program's path
  std::vector<std::pair<std::string, std::string>> env;   // set over the driver's own
  std::string directory;                                   // empty: the driver's
  std::string terminal;  // a pseudo-terminal's path: standard input, output and error, and the
                         // controlling terminal of the program's new session
  // Descriptors given to the program: {the driver's, the program's}.
  // Standard input, output and error not named here (or by `terminal`)
  // are /dev/null.
  std::vector<std::pair<int, int>> descriptors;
};

// Starts the program in a session of its own; throws when it cannot.
pid_t Spawn(const SpawnRequest& request);

struct Ended {
  int status = 0;
  double cpuSeconds = 0;  // user + system
};

// The largest resident set of the running program so far (VmHWM). The
// kernel's figure at the end (ru_maxrss) is no use here: a spawned child
// starts out counting the driver's own memory.
long PeakKilobytes(pid_t pid);

// Waits for the program's end.
Ended WaitFor(pid_t pid);

// Seconds on the monotonic clock.
double Now();

// The sum of the voluntary and involuntary context switches of every
// thread of the process: how often it woke up (or was put aside).
long ContextSwitches(pid_t pid);
// The CPU time of every thread, in nanoseconds, from the scheduler.
long long ScheduledNanoseconds(pid_t pid);

// The system's load average over the last minute.
double LoadAverage();

}  // namespace bench
