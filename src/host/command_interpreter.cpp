#include "host/command_interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace host {

namespace {

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Makes `group` the terminal's foreground job. A process outside the
// foreground job may do so only while SIGTTOU cannot stop it.
void GiveTerminalTo(int terminalFd, pid_t group) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(terminalFd, group);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void StartChild(int terminalFd, const char* path, int reportFd, bool foreground) {
  setpgid(0, 0);
  if (foreground) GiveTerminalTo(terminalFd, getpid());
  for (int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTTOU, SIGQUIT, SIGTSTP})
    signal(signalNumber, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int fd = 0; fd <= 2; ++fd) dup2(terminalFd, fd);
  execl(path, path, static_cast<char*>(nullptr));
  const int failure = errno;
  [[maybe_unused]] ssize_t ignored = write(reportFd, &failure, sizeof failure);
  _exit(127);
}

}  // namespace

std::string CommandInterpreterPath() {
  if (std::string comspec = Setting("COMSPEC"); !comspec.empty()) return comspec;
  if (std::string shell = Setting("SHELL"); !shell.empty()) return shell;
  return "/bin/sh";
}

bool RunCommandInterpreterOn(int terminalFd) {
  const std::string path = CommandInterpreterPath();
  // The exec failure comes back through a pipe that a successful exec
  // closes (close-on-exec) without a word.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const bool foreground = tcgetpgrp(terminalFd) == getpgrp();
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) StartChild(terminalFd, path.c_str(), report[1], foreground);
  close(report[1]);
  setpgid(child, child);
  if (foreground) GiveTerminalTo(terminalFd, child);

  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (foreground) GiveTerminalTo(terminalFd, getpgrp());
  return got != static_cast<ssize_t>(sizeof failure);
}

}  // namespace host
