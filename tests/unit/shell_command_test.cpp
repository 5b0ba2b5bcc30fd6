// The sysop's command, run for real through /bin/sh: its environment, its
// output, its end, and what it cannot reach.

#include "host/shell_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ending = host::ShellCommandResult::Ending;

struct CommandRun {
  host::ShellCommandResult result;
  std::vector<std::string> output;
};

CommandRun RunCommand(const std::string& command,
               std::vector<std::pair<std::string, std::string>> environment = {},
               uint32_t limitMilliseconds = 30000) {
  CommandRun run;
  host::ShellCommand shell;
  shell.command = command;
  shell.environment = std::move(environment);
  shell.limitMilliseconds = limitMilliseconds;
  shell.outputLine = [&run](const std::string& line) { run.output.push_back(line); };
  run.result = host::RunShellCommand(shell);
  return run;
}

TEST(ShellCommandTest, OutputComesBackLineByLineFromBothStreams) {
  const CommandRun run = RunCommand("echo one; echo two >&2; printf 'three\\r\\nfour'");
  EXPECT_TRUE(run.result.Succeeded());
  EXPECT_EQ(run.output, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(ShellCommandTest, EnvironmentIsTheDoorsWithTheRunsOnTop) {
  setenv("TOLLMARK_TEST_KEPT", "kept", 1);
  setenv("TOLLMARK_TEST_REPLACED", "old", 1);
  const CommandRun run = RunCommand(
      "echo \"$TOLLMARK_TEST_KEPT $TOLLMARK_TEST_REPLACED $TOLLMARK_TEST_NEW\"",
      {{"TOLLMARK_TEST_REPLACED", "new"}, {"TOLLMARK_TEST_NEW", "a b; $(false)"}});
  unsetenv("TOLLMARK_TEST_KEPT");
  unsetenv("TOLLMARK_TEST_REPLACED");
  EXPECT_EQ(run.output, (std::vector<std::string>{"kept new a b; $(false)"}));
}

TEST(ShellCommandTest, EndsAreTold) {
  struct Case {
    const char* command;
    Ending ending;
    int code;
  } cases[] = {
      {"exit 0", Ending::kExited, 0},
      {"exit 3", Ending::kExited, 3},
      {"kill -TERM $$", Ending::kSignalled, SIGTERM},
      {"no-such-command-anywhere", Ending::kExited, 127},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunCommand(c.command);
    EXPECT_EQ(run.result.ending, c.ending) << c.command;
    EXPECT_EQ(run.result.code, c.code) << c.command;
  }
}

// The limit: a command that would never end on its own is killed with its
// whole process group, and what it wrote before still comes back.
TEST(ShellCommandTest, ACommandThatNeverEndsIsKilledAtTheLimit) {
  // A second: time enough for the shell to start and write on a loaded machine.
  const CommandRun run = RunCommand("echo started; sleep 600 & wait", {}, 1000);
  EXPECT_EQ(run.result.ending, Ending::kTimedOut);
  EXPECT_EQ(run.output, (std::vector<std::string>{"started"}));
}

// A process the command leaves behind holding its output does not keep the
// door waiting once the command itself has ended.
TEST(ShellCommandTest, ALeftoverProcessDoesNotHoldTheDoor) {
  const CommandRun run = RunCommand("sleep 600 & echo $!", {}, 600000);
  EXPECT_TRUE(run.result.Succeeded());
  ASSERT_EQ(run.output.size(), 1u);
  kill(std::stoi(run.output[0]), SIGKILL);
}

// No terminal, nothing on standard input, and none of the door's own
// descriptors (such as the caller's socket).
TEST(ShellCommandTest, TheCallersLineIsOutOfReach) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string fd = std::to_string(pair[0]);
  const CommandRun run =
      RunCommand("if (: >&" + fd + ") 2>/dev/null; then echo open; else echo closed; fi;"
                 " if (: </dev/tty) 2>/dev/null; then echo tty; else echo no tty; fi;"
                 " if read line; then echo input; else echo no input; fi");
  close(pair[0]);
  close(pair[1]);
  EXPECT_EQ(run.output, (std::vector<std::string>{"closed", "no tty", "no input"}));
}

}  // namespace
