/*
 * Starts programs with posix_spawn and gathers the kernel's counts about them from wait4 and
 * /proc. Spawn turns a request into a list of file actions that the child carries out in order
 * before the exec. The /proc figures of a process need one not yet waited for, so they are read
 * before WaitFor; for one that is gone they come out as 0.
 */
#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace bench {

namespace {

std::vector<std::string> Environment(const SpawnRequest& request) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // The "=" is part of the match, so setting TERM leaves TERMINFO alone.
    for (const auto& [name, value] : request.env) replaced |= text.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(text);
  }
  for (const auto& [name, value] : request.env) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into texts, which must stay alive and unchanged until the spawn is done; the
// null ends the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The posix_spawn functions return the error number instead of setting errno.
void Check(int error, const char* what) {
  if (error != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

std::vector<std::string> Tasks(pid_t pid) {
  std::vector<std::string> tasks;
  const std::string directory = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') tasks.push_back(directory + "/" + entry->d_name);
    closedir(dir);
  }
  return tasks;
}

}  // namespace

pid_t Spawn(const SpawnRequest& request) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  Check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  // A session of its own: no controlling terminal unless `terminal` gives
  // one (the first terminal a session leader opens becomes its own).
  Check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID), "setflags");

  // Marks which of 0, 1 and 2 are already filled; the rest get /dev/null.
  bool standard[3] = {};
  if (!request.terminal.empty()) {
    Check(posix_spawn_file_actions_addopen(&actions, 0, request.terminal.c_str(), O_RDWR, 0), "open");
    Check(posix_spawn_file_actions_adddup2(&actions, 0, 1), "dup2");
    Check(posix_spawn_file_actions_adddup2(&actions, 0, 2), "dup2");
    standard[0] = standard[1] = standard[2] = true;
  }
  for (const auto& [from, to] : request.descriptors) {
    // dup2 onto itself would keep the close-on-exec flag.
    if (from == to) {
      // For 3 to 3 this copies 3 to 1003 and back; a copy made by dup2 has no close-on-exec flag.
      Check(posix_spawn_file_actions_adddup2(&actions, from, 1000 + to), "dup2");
      Check(posix_spawn_file_actions_adddup2(&actions, 1000 + to, to), "dup2");
      Check(posix_spawn_file_actions_addclose(&actions, 1000 + to), "close");
    } else {
      Check(posix_spawn_file_actions_adddup2(&actions, from, to), "dup2");
    }
    if (to >= 0 && to < 3) standard[to] = true;
  }
  // Comes after the copies above, because a source descriptor may itself be 0, 1 or 2 and would be
  // overwritten.
  for (int fd = 0; fd < 3; ++fd)
    if (!standard[fd])
      Check(posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0), "open");
  // The child changes directory before the exec, so a relative argv[0] is looked up from there,
  // while a relative terminal path is opened from the driver's directory.
  if (!request.directory.empty())
    Check(posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str()), "chdir");

  std::vector<std::string> argv = request.argv;
  std::vector<std::string> env = Environment(request);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes,
                                Pointers(argv).data(), Pointers(env).data());
  // Freed before the check, so a failed spawn releases them too.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  Check(error, argv[0].c_str());
  return pid;
}

Ended WaitFor(pid_t pid) {
  Ended ended;
  rusage usage{};
  // A signal to the driver can interrupt the wait, which is then begun again.
  while (wait4(pid, &ended.status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  ended.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return ended;
}

long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // The number is read after the six characters of "VmHWM:"; strtol passes over the blanks and
  // stops before the unit.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long ContextSwitches(pid_t pid) {
  long total = 0;
  // The kernel keeps these counts per thread, so the sum covers the threads alive now.
  for (const std::string& task : Tasks(pid)) {
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
  }
  return total;
}

long long ScheduledNanoseconds(pid_t pid) {
  long long total = 0;
  for (const std::string& task : Tasks(pid)) {
    std::ifstream schedstat(task + "/schedstat");
    long long nanoseconds = 0;
    // The first field is the time spent on the CPU.
    if (schedstat >> nanoseconds) total += nanoseconds;
  }
  return total;
}

double LoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace bench
