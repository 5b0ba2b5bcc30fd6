#pragma once
// A door session as a BBS runs one, and its peer: the real tmark, started
// directly with the caller's TCP connection as descriptor 3 (TMARK_COM1 =
// "fd:3"), headless in a session of its own; and cat of the door's own
// output bytes into the same kind of connection.

#include <sys/types.h>

#include <string>
#include <vector>

#include "caller_line.h"
#include "process.h"

namespace bench {

struct Paths {
  std::string build;  // the Release build with tmark and the bench programs
  std::string work;   // scratch space, removed by run.sh
  std::string Program(const std::string& name) const { return build + "/" + name; }
};

struct Running {
  pid_t pid = -1;
  Connection line;
  double started = 0;
};

// With `wrapper` (a program and its arguments, such as valgrind's), the
// door is started under it; `errors` (a descriptor of the driver's, or -1
// for /dev/null) becomes its standard error.
Running StartDoor(const Paths& paths, const std::string& board, bool noDelay = false,
                  const std::vector<std::string>& wrapper = {}, int errors = -1);
Running StartCat(const std::string& file, bool noDelay = false);

// The caller hangs up and the program is told with SIGHUP, as a BBS does;
// its end is collected.
Ended HangUp(Running& running);

struct Run {
  double seconds = 0;     // from the spawn to the last byte received
  double cpuSeconds = 0;  // the program's user + system time
  long peakKilobytes = 0;  // the door's peak resident memory up to its prompt
  size_t bytes = 0;
};

// A door session until the press-Enter prompt after Intro.Dat has arrived;
// with `keep`, the caller's stream is appended to it.
Run DoorUntilPrompt(const Paths& paths, const std::string& board, bool noDelay = false,
                    std::string* keep = nullptr);
// cat of `file` until its `size` bytes have arrived.
Run CatUntilEnd(const std::string& file, size_t size, bool noDelay = false);

}  // namespace bench
