#include "host/shell_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace host {

namespace {

// NAME=value for every variable: the door's own, those of the run set on
// top (replacing one of the same name).
std::vector<std::string> Environment(const ShellCommand& run) {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const auto& [setName, value] : run.environment) replaced = replaced || setName == name;
    if (!replaced) variables.push_back(variable);
  }
  for (const auto& [name, value] : run.environment) variables.push_back(name + "=" + value);
  return variables;
}

// Closes the descriptors from `first` to `last` (every one above `first`
// with close_range where the kernel has it, else up to `lastOpenable`).
void CloseRange(int first, int last, int lastOpenable) {
  if (first > last) return;
  if (syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0)
    return;
  for (int fd = first; fd <= std::min(last, lastOpenable); ++fd) close(fd);
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void StartChild(const char* command, char** envp, int outputFd, int reportFd,
                             int lastFd) {
  setsid();  // no terminal: not the caller's, not the sysop's
  for (int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTTOU, SIGQUIT, SIGTSTP})
    signal(signalNumber, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(outputFd, STDOUT_FILENO) < 0 ||
      dup2(outputFd, STDERR_FILENO) < 0) {
    const int failure = errno;
    [[maybe_unused]] ssize_t ignored = write(reportFd, &failure, sizeof failure);
    _exit(127);
  }
  // The caller's line (an inherited socket) and every other descriptor of
  // the door stay out of reach; the report pipe closes on exec.
  CloseRange(3, reportFd - 1, lastFd);
  CloseRange(reportFd + 1, INT_MAX, lastFd);
  const char* argv[] = {"/bin/sh", "-c", command, nullptr};
  execve("/bin/sh", const_cast<char* const*>(argv), envp);
  const int failure = errno;
  [[maybe_unused]] ssize_t ignored = write(reportFd, &failure, sizeof failure);
  _exit(127);
}

int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Hands on the complete lines of `pending`, keeping the rest.
void TakeLines(std::string& pending, const ShellCommand& run, bool all) {
  size_t start = 0;
  for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = pending.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (run.outputLine) run.outputLine(line);
  }
  pending.erase(0, start);
  if (all && !pending.empty()) {
    if (run.outputLine) run.outputLine(pending);
    pending.clear();
  }
}

ShellCommandResult NotStarted(int errorNumber) {
  ShellCommandResult result;
  result.ending = ShellCommandResult::Ending::kNotStarted;
  result.reason = std::strerror(errorNumber);
  return result;
}

}  // namespace

ShellCommandResult RunShellCommand(const ShellCommand& run) {
  std::vector<std::string> variables = Environment(run);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int output[2], report[2];
  if (pipe2(output, O_CLOEXEC) != 0) return NotStarted(errno);
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int failure = errno;
    close(output[0]);
    close(output[1]);
    return NotStarted(failure);
  }
  const long most = sysconf(_SC_OPEN_MAX);
  const int lastFd = most > 0 && most <= INT_MAX ? static_cast<int>(most - 1) : 1023;
  const pid_t child = fork();
  if (child == 0) StartChild(run.command.c_str(), envp.data(), output[1], report[1], lastFd);
  const int forkError = errno;
  close(output[1]);
  close(report[1]);
  if (child < 0) {
    close(output[0]);
    close(report[0]);
    return NotStarted(forkError);
  }

  int failure = 0;
  ssize_t got;
  while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    close(output[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return NotStarted(failure);
  }

  // Read its output until it has ended, at most until the limit; then what
  // is left in the pipe (a process it left running may hold the pipe open).
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  const int64_t deadline = NowMilliseconds() + run.limitMilliseconds;
  std::string pending;
  bool outputOpen = true, ended = false, timedOut = false;
  auto readOutput = [&] {
    char buffer[4096];
    const ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n > 0) {
      pending.append(buffer, static_cast<size_t>(n));
      TakeLines(pending, run, false);
    } else if (n == 0 || errno != EINTR) {
      outputOpen = false;
    }
  };
  while (!ended) {
    const int64_t left = deadline - NowMilliseconds();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[2] = {{outputOpen ? output[0] : -1, POLLIN, 0}, {exited, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left > INT_MAX ? INT_MAX : left));
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) readOutput();
    // Without a process descriptor its end is known by its output's end.
    if (fds[1].revents != 0 || (exited < 0 && !outputOpen)) ended = true;
  }
  for (pollfd left = {output[0], POLLIN, 0}; outputOpen && poll(&left, 1, 0) > 0;) readOutput();
  TakeLines(pending, run, true);
  close(output[0]);
  if (exited >= 0) close(exited);

  ShellCommandResult result;
  if (timedOut) kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    result.ending = ShellCommandResult::Ending::kTimedOut;
  } else if (WIFSIGNALED(status)) {
    result.ending = ShellCommandResult::Ending::kSignalled;
    result.code = WTERMSIG(status);
  } else {
    result.ending = ShellCommandResult::Ending::kExited;
    result.code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace host
