// The door on the sysop's terminal: start-up to the first screen drawn, and
// the wake-ups of a door that waits for a key.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "board.h"
#include "figures.h"
#include "samples.h"

namespace bench {

namespace {

// Measures programs from outside, through pseudo-terminals the driver reads and types on. The
// start-up figure runs four programs in turn each round and pairs their times; the idle figure
// brings three programs to a waiting state, takes their scheduler counters, sleeps, and takes them
// again. In both, a program is started on a terminal that outlives it, and it is ended and
// collected before that terminal closes.
constexpr double kMs = 1e3;

// A pseudo-terminal of 80 x 25; the program gets the other side as its
// controlling terminal.
class Terminal {
 public:
  Terminal() {
    // O_CLOEXEC keeps this side out of the programs started, and O_NOCTTY keeps it from becoming
    // the driver's own controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Set before any program starts, so its first query of the size already gives 25 rows by 80
    // columns.
    ioctl(master_, TIOCSWINSZ, &size);
    // ptsname returns a static buffer that a later call may overwrite; the copy lets two terminals
    // exist at once.
    path_ = ptsname(master_);
  }
  ~Terminal() { close(master_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  pid_t Start(std::vector<std::string> argv, const std::string& directory) {
    SpawnRequest request;
    request.argv = std::move(argv);
    request.env = {{"TERM", "xterm"}};
    request.directory = directory;
    request.terminal = path_;
    // Taken just before the spawn, so the cost of starting the process is part of every time.
    started_ = Now();
    return Spawn(request);
  }

  // Reads what the program draws until `text` is among it; the seconds
  // since the start.
  double ReadUntil(const std::string& text, int timeoutMilliseconds = 10000) {
    char buffer[1 << 16];
    // The search covers everything kept since the start: a text split over two reads is still
    // found, and one already drawn returns at once without reading.
    while (output_.find(text) == std::string::npos) {
      pollfd ready = {master_, POLLIN, 0};
      // The timeout limits each silence, not the whole wait; a program that keeps drawing other
      // things restarts it.
      if (poll(&ready, 1, timeoutMilliseconds) <= 0) throw std::runtime_error("no " + text);
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("the terminal closed before " + text);
      output_.append(buffer, static_cast<size_t>(got));
    }
    return Now() - started_;
  }

  // Reads until nothing has come for `quietMilliseconds`.
  void ReadUntilQuiet(int quietMilliseconds) {
    char buffer[1 << 16];
    for (;;) {
      pollfd ready = {master_, POLLIN, 0};
      // Each arrival restarts the quiet period. What is read here is dropped, so a later ReadUntil
      // cannot find it.
      if (poll(&ready, 1, quietMilliseconds) <= 0) return;
      if (read(master_, buffer, sizeof buffer) <= 0) return;
    }
  }

  void Send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot type");
  }

  double Started() const { return started_; }

 private:
  int master_ = -1;
  std::string path_;
  std::string output_;
  double started_ = 0;
};

Ended Stop(pid_t pid) {
  kill(pid, SIGTERM);
  return WaitFor(pid);
}

std::string SmallBoard(const Paths& paths, const std::string& name) {
  const std::string board = paths.work + "/" + name;
  mkdir(board.c_str(), 0755);
  WriteBoard(board, "Welcome to the board.\r\n");
  return board;
}

}  // namespace

void StartupFigure(const Paths& paths, int runs) {
  std::printf("startup: on an 80 x 25 pseudo-terminal (TERM=xterm), exec to the first screen drawn\n");
  std::printf(" (load %.1f)\n", LoadAverage());
  const std::string board = SmallBoard(paths, "startup");
  Samples door, peer, error, empty;
  for (int i = 0; i < runs; ++i) {  // interleaved
    {
      Terminal terminal;
      const pid_t pid = terminal.Start({paths.Program("tmark"), "TMARK.CFG", "/L"}, board);
      // The time is fixed before Stop, so ending the program is not counted.
      door.Add(terminal.ReadUntil("enter your name:"));
      Stop(pid);
    }
    {
      Terminal terminal;
      const pid_t pid = terminal.Start({paths.Program("bench_ncurses_first_lines")}, board);
      peer.Add(terminal.ReadUntil("enter your name:"));
      Stop(pid);
    }
    {
      Terminal terminal;  // no parameter: a start-up error
      const pid_t pid = terminal.Start({paths.Program("tmark")}, board);
      // Nothing reads the terminal while this waits, so the program's output has to fit the
      // terminal's buffer or it would never end.
      WaitFor(pid);
      error.Add(Now() - terminal.Started());
    }
    {
      Terminal terminal;
      const pid_t pid = terminal.Start({paths.Program("bench_empty_program")}, board);
      WaitFor(pid);
      empty.Add(Now() - terminal.Started());
    }
  }
  PrintPaired("tmark /L, the log-on prompt drawn", door, "ncurses program, the same lines drawn",
              peer, kMs, "ms");
  PrintPaired("tmark, start-up error to its end", error, "empty program (same libraries) to its end",
              empty, kMs, "ms");
}

void IdleFigure(const Paths& paths, int seconds) {
  std::printf("idle: wake-ups of the door and the editor waiting for a key for %d s, side by side"
              " (load %.1f)\n", seconds, LoadAverage());
  const std::string board = SmallBoard(paths, "idle");
  Running remote = StartDoor(paths, board);
  CallerReader reader(remote.line.caller, kPressEnterPrompt);
  reader.ReadToEnd();
  Terminal terminal;
  const pid_t local = terminal.Start({paths.Program("tmark"), "TMARK.CFG", "/L"}, board);
  terminal.ReadUntil("enter your name:");
  terminal.Send("Jane Local\r");
  terminal.ReadUntil("Continue");
  // Drawing that follows the prompt must finish first, or it would count as wake-ups of the wait.
  terminal.ReadUntilQuiet(500);
  Terminal editorTerminal;
  const pid_t editor = editorTerminal.Start({paths.Program("tmarkcfg")}, board);
  editorTerminal.ReadUntil("Select - ");
  editorTerminal.ReadUntilQuiet(500);

  const pid_t pids[] = {remote.pid, local, editor};
  long switches[3];
  long long nanoseconds[3];
  for (int i = 0; i < 3; ++i) {
    // Holds the starting count until the second loop replaces it with the difference.
    switches[i] = ContextSwitches(pids[i]);
    nanoseconds[i] = ScheduledNanoseconds(pids[i]);
  }
  sleep(static_cast<unsigned>(seconds));
  for (int i = 0; i < 3; ++i) {
    switches[i] = ContextSwitches(pids[i]) - switches[i];
    nanoseconds[i] = ScheduledNanoseconds(pids[i]) - nanoseconds[i];
  }
  // The programs are ended only after the second reading, since the counters belong to live
  // processes.
  HangUp(remote);
  Stop(local);
  Stop(editor);
  // Nanoseconds / 1e9 / seconds * 100 shortens to / 1e7 / seconds: 3,000,000 ns over 60 s prints
  // as 3.000 ms and 0.00500%. `seconds` must not be zero.
  auto print = [seconds](const char* name, long switches, long long nanoseconds) {
    std::printf("  %-44s %ld wake-ups = %.2f a second; CPU %.3f ms = %.5f%% of a core\n", name,
                switches, static_cast<double>(switches) / seconds, static_cast<double>(nanoseconds) / 1e6,
                static_cast<double>(nanoseconds) / 1e7 / seconds);
  };
  print("door, remote wait (press-Enter, caller on TCP)", switches[0], nanoseconds[0]);
  print("door, local wait (press-Enter, local log-on)", switches[1], nanoseconds[1]);
  print("editor at its menu", switches[2], nanoseconds[2]);
}

}  // namespace bench
