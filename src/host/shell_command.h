#pragma once
// A command of the sysop's run by the door through /bin/sh -c, away from
// the caller: no terminal (a session of its own), standard input from
// /dev/null, no descriptor of the door's but its output, which comes back
// line by line. It gets a time limit, after which its process group is
// killed.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct ShellCommand {
  std::string command;  // the text given to /bin/sh -c
  // Set in its environment on top of the door's own.
  std::vector<std::pair<std::string, std::string>> environment;
  uint32_t limitMilliseconds = 0;
  // Each line it writes to standard output or standard error, without the
  // line end.
  std::function<void(const std::string& line)> outputLine;
};

struct ShellCommandResult {
  enum class Ending {
    kExited,      // `code` is its exit code
    kSignalled,   // `code` is the signal that ended it
    kTimedOut,    // killed at the limit
    kNotStarted,  // `reason` says why
  };
  Ending ending = Ending::kNotStarted;
  int code = 0;
  std::string reason;

  bool Succeeded() const { return ending == Ending::kExited && code == 0; }
};

// Runs the command and waits for it, at most its limit.
ShellCommandResult RunShellCommand(const ShellCommand& run);

}  // namespace host
