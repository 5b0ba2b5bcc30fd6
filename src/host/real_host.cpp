#include "host/real_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "host/command_interpreter.h"
#include "host/cp437.h"
#include "host/diagnostics_log.h"
#include "host/line_backends.h"
#include "host/real_file_system.h"
#include "host/program_exit.h"
#include "host/signals.h"
#include "host/system_clock.h"
#include "host/terminal_console.h"

namespace host {

namespace {

// Compares device and inode, so two descriptors opened separately on one terminal still match. A
// descriptor that cannot be examined counts as different.
bool SameFile(int a, int b) {
  struct stat first {}, second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A BBS that runs the door on the caller's terminal often gives it that
// terminal as standard error too; the sysop's notices must not reach the
// caller that way.
bool StandardErrorIsTheCallersLine(const std::string& door32Line) {
  return StdioIsALine(door32Line) && (SameFile(STDERR_FILENO, STDIN_FILENO) ||
                            SameFile(STDERR_FILENO, STDOUT_FILENO));
}

void WriteToStandardError(const std::string& line) {
  const std::string withEnd = line + "\n";
  std::fwrite(withEnd.data(), 1, withEnd.size(), stderr);
  std::fflush(stderr);
}

// `fd` is a terminal and the controlling terminal of this process's session.
bool IsOurControllingTerminal(int fd) {
  return isatty(fd) && tcgetsid(fd) == getsid(0);
}

// The terminal the sysop sees, or why there is none.
Result<int, std::string> OpenSysopTerminal(const std::string& door32Line) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string("no terminal for the sysop (/dev/tty: ") + std::strerror(errno) + ")";
  if (StdioIsALine(door32Line) && (IsOurControllingTerminal(0) || IsOurControllingTerminal(1))) {
    close(fd);
    return std::string("the terminal is the caller's line (stdio)");
  }
  return fd;
}

// Fits a wait into poll's int. A negative value becomes 0, since poll would take it as "no limit";
// 3,000,000,000 becomes INT_MAX, and the waiting loops work out the rest on their next pass.
int PollTimeout(int64_t milliseconds) {
  if (milliseconds < 0) return 0;
  return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

class RealHost : public Host {
 public:
  RealHost(int terminalFd, std::unique_ptr<TerminalConsole> console, std::string door32Line,
           std::unique_ptr<DiagnosticsLog> diagnostics, std::string diagnosticsProblem)
      : terminalFd_(terminalFd),
        console_(std::move(console)),
        door32Line_(std::move(door32Line)),
        diagnostics_(std::move(diagnostics)),
        diagnosticsProblem_(std::move(diagnosticsProblem)) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    screen_.onBell = [this] { Beep(); };
  }
  ~RealHost() override {
    Shutdown();
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  // The order matters: the console lets go of the terminal before the held lines are printed, and
  // its descriptor is closed last. Each step leaves its state empty, so the destructor's second
  // call does nothing.
  void Shutdown() {
    if (console_) {
      console_->Close(screen_);
      console_.reset();
    }
    for (const std::string& line : laterLines_) WriteToStandardError(line);
    laterLines_.clear();
    if (terminalFd_ >= 0) {
      close(terminalFd_);
      terminalFd_ = -1;
    }
  }

  TimeOfDay Now() override { return SystemTimeOfDay(); }
  CalendarDate Today() override { return SystemDate(); }
  uint16_t Ticks() override { return SystemTicks(); }

  void Delay(uint32_t milliseconds) override {
    Present();
    EndIfSignalled();
    if (EndingSignalPending()) return;
    const int64_t deadline = MonotonicMilliseconds() + milliseconds;
    for (;;) {
      // Worked out afresh on each pass, so a resize does not cut the delay short: woken 300 ms
      // into a delay of 1000, it sleeps for the remaining 700.
      const int64_t left = deadline - MonotonicMilliseconds();
      if (left <= 0) return;
      pollfd signals = {SignalWakeDescriptor(), POLLIN, 0};
      if (poll(&signals, 1, PollTimeout(left)) > 0) AfterSignalWake();
      EndIfSignalled();
      if (EndingSignalPending()) return;
    }
  }

  TextScreen& Screen() override { return screen_; }

  void Present() override {
    if (!console_) {
      // With nothing to draw on, the changes are still marked as dealt with.
      screen_.MarkAllClean();
      return;
    }
    if (TakeWindowResize()) {
      console_->Resize(screen_);
    } else {
      console_->Present(screen_);
    }
  }

  bool Headless() override { return !console_; }

  void Beep() override {
    if (!console_) return;
    Present();
    console_->Beep();
  }

  bool KeyPressed() override {
    TakeKeys();
    return !keys_.empty();
  }

  uint8_t ReadKey() override {
    for (;;) {
      TakeKeys();
      if (!keys_.empty()) {
        const uint8_t code = keys_.front();
        keys_.pop_front();
        return code;
      }
      EndIfSignalled();
      // Already ending: no key will be read any more.
      if (EndingSignalPending()) throw ProgramExit{0, false, {}};
      Present();
      // poll skips an entry whose descriptor is -1, so a headless host waits here for signals
      // alone.
      pollfd fds[2] = {{SignalWakeDescriptor(), POLLIN, 0}, {-1, POLLIN, 0}};
      if (console_) fds[1].fd = console_->InputDescriptor();
      if (poll(fds, 2, KeyPollTimeout(-1)) > 0 && (fds[0].revents & POLLIN)) AfterSignalWake();
      if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) LoseTerminal();
    }
  }

  // Returns on a key, the timeout, a wake, a signal or the loss of the terminal without saying
  // which; the caller has to look for itself.
  void WaitForInput(uint32_t timeoutMilliseconds) override {
    Present();
    EndIfSignalled();
    if (EndingSignalPending()) return;
    const int64_t end = MonotonicMilliseconds() + timeoutMilliseconds;
    for (;;) {
      TakeKeys();
      if (!keys_.empty()) return;
      const int64_t left = end - MonotonicMilliseconds();
      if (left <= 0) return;
      pollfd fds[3] = {{SignalWakeDescriptor(), POLLIN, 0}, {wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
      if (console_) fds[2].fd = console_->InputDescriptor();
      // A held ESC ends the sleep at its deadline to be decided; the wait
      // then goes on unless that made a key.
      if (poll(fds, 3, KeyPollTimeout(left)) <= 0) continue;
      if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        // Reading sets the count back to 0, so three wakes before this point end one wait, not
        // three.
        [[maybe_unused]] ssize_t ignored = read(wakeFd_, &count, sizeof count);
        return;
      }
      if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        LoseTerminal();
        return;
      }
      if (fds[0].revents & POLLIN) {
        AfterSignalWake();
        EndIfSignalled();
        return;
      }
    }
  }

  void Wake() override {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = write(wakeFd_, &one, sizeof one);
  }

  bool LineNamed(int port) override { return !LineSetting(port, door32Line_).empty(); }
  OpenedLine OpenLine(int port) override {
    return OpenLineBackend(port, door32Line_, [this] { Wake(); });
  }

  bool RunCommandInterpreter() override {
    if (!console_) return false;
    console_->Suspend(screen_);
    const bool started = RunCommandInterpreterOn(terminalFd_);
    console_->Resume(screen_);
    TakeWindowResize();  // the redraw took the current size already
    return started;
  }

  FileSystem& Files() override { return files_; }

  const std::string& diagnosticsProblem() const { return diagnosticsProblem_; }

  void SysopLine(const std::string& line) override {
    if (diagnostics_) {
      diagnostics_->Write(line);
    } else if (StandardErrorIsTheCallersLine(door32Line_)) {
      WriteToSystemLog(line);
    } else if (console_) {
      laterLines_.push_back(line);  // ncurses owns the terminal until then
    } else {
      WriteToStandardError(line);
    }
  }

  ShellCommandResult RunSysopCommand(const ShellCommand& command) override {
    return RunShellCommand(command);
  }

  void ConsoleNotice(const std::string& cp437Text) override {
    // The sysop's place gets every line, whatever the screen shows.
    if (diagnostics_) {
      diagnostics_->Write(Cp437ToUtf8(cp437Text));
      return;
    }
    if (console_) return;  // the screen shows it, and it stays after exit
    if (StandardErrorIsTheCallersLine(door32Line_)) {
      // Never to the caller: the system log keeps it for the sysop.
      WriteToSystemLog(Cp437ToUtf8(cp437Text));
      return;
    }
    WriteToStandardError(Cp437ToUtf8(cp437Text));
  }

 private:
  void TakeKeys() {
    if (console_) console_->ReadKeys(&keys_);
  }

  // How long a poll for keys may sleep: `limit` milliseconds (-1: no
  // limit), or less when the console holds key bytes to decide sooner.
  int KeyPollTimeout(int64_t limit) const {
    std::optional<int64_t> deadline;
    if (console_) deadline = console_->KeyDeadline();
    if (!deadline) return limit < 0 ? -1 : PollTimeout(limit);
    // A held key sequence shortens the sleep: with a limit of 500 ms and a deadline 30 ms away the
    // result is 30, with no limit also 30, and 0 once the deadline has passed.
    const int64_t untilDeadline = std::max<int64_t>(0, *deadline - MonotonicMilliseconds());
    return PollTimeout(limit < 0 ? untilDeadline : std::min(limit, untilDeadline));
  }

  void AfterSignalWake() {
    // Emptied first, or the next poll would return at once for the same signal.
    DrainSignalWakeDescriptor();
    if (console_ && TakeWindowResize()) console_->Resize(screen_);
  }

  // The sysop's terminal went away (closed window): carry on headless
  // rather than spin on a dead descriptor.
  void LoseTerminal() {
    // The console goes before the descriptor it was opened on. The -1 set below keeps Shutdown
    // from closing that number again.
    console_.reset();
    if (terminalFd_ >= 0) close(terminalFd_);
    terminalFd_ = -1;
  }

  int terminalFd_;
  std::unique_ptr<TerminalConsole> console_;
  const std::string door32Line_;
  int wakeFd_ = -1;
  TextScreen screen_;
  std::deque<uint8_t> keys_;
  RealFileSystem files_;
  std::vector<std::string> laterLines_;
  std::unique_ptr<DiagnosticsLog> diagnostics_;
  std::string diagnosticsProblem_;
};

}  // namespace

Result<std::unique_ptr<Host>, std::string> CreateRealHost(const RealHostOptions& options) {
  InstallSignalHandlers();
  std::unique_ptr<DiagnosticsLog> diagnostics;
  std::string diagnosticsProblem;
  if (!options.diagnostics.empty()) {
    Result<std::unique_ptr<DiagnosticsLog>, std::string> log = OpenDiagnosticsLog(options.diagnostics);
    if (log)
      diagnostics = std::move(*log);
    else
      diagnosticsProblem = log.error();
  }
  std::string reason;
  std::unique_ptr<TerminalConsole> console;
  int terminalFd = -1;
  if (options.headless) {
    reason = "headless (--headless)";
  } else if (const Result<int, std::string> opened = OpenSysopTerminal(options.door32Line); !opened) {
    reason = opened.error();
  } else if (Result<std::unique_ptr<TerminalConsole>, std::string> taken =
                 TerminalConsole::Open(*opened);
             !taken) {
    close(*opened);
    reason = taken.error();
  } else {
    terminalFd = *opened;
    console = std::move(*taken);
  }
  if (!console && options.requireTerminal) return "no usable terminal: " + reason;
  return std::unique_ptr<Host>(std::make_unique<RealHost>(
      terminalFd, std::move(console), options.door32Line, std::move(diagnostics), std::move(diagnosticsProblem)));
}

std::string DiagnosticsProblem(Host& host) {
  if (auto* real = dynamic_cast<RealHost*>(&host)) return real->diagnosticsProblem();
  return "";
}

void ShutdownRealHost(Host& host) {
  // A host of another kind is left untouched.
  if (auto* real = dynamic_cast<RealHost*>(&host)) real->Shutdown();
}

}  // namespace host
