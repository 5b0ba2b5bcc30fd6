#pragma once
// The fake host of the unit tests: a TextScreen without terminal, scripted
// keys, a scripted line with a carrier switch, and a virtual clock that moves
// forward only when the code sleeps or waits. A three-minute idle time-out
// runs in microseconds.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/real_file_system.h"

namespace testing_support {

// Thrown when the code under test waits for a key that the script never
// sends, or when virtual time runs away; a test then fails instead of hanging.
struct FakeHostStarved : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeLine {
 public:
  // What the caller's side sends, arriving at a virtual time.
  void Arrive(const std::string& bytes, int64_t atMilliseconds = 0);

  // What the door sent, in order (flushed or not).
  std::string sent;
  bool carrier = true;
  bool clearToSend = true;
  bool transmitterEmpty = true;
  bool dtr = false;
  bool rts = false;
  uint16_t divisor = 0;
  uint8_t lineControl = 0;
  int flushes = 0;
  bool receiving = false;
  // The carrier drops when the virtual clock reaches this time (-1: never).
  int64_t carrierDropsAt = -1;
  // Called after every DTR change (a modem that hangs up on DTR off sets
  // carrier = false here).
  std::function<void(FakeLine&, bool dtrOn)> onDtr;
  // Called after every byte sent.
  std::function<void(FakeLine&)> onSend;
  // Times of the DTR changes and of each byte sent, in virtual milliseconds.
  std::vector<std::pair<int64_t, bool>> dtrChanges;
  std::vector<int64_t> sendTimes;

  struct Pending {
    int64_t at;
    uint8_t byte;
  };
  std::deque<Pending> incoming;
  std::function<void(uint8_t)> onByte;
};

class FakeHost : public host::Host {
 public:
  FakeHost();

  // --- scripting ---
  void SetTime(uint16_t hour, uint16_t minute, uint16_t second);
  void SetDate(uint16_t year, uint16_t month, uint16_t day);
  // Keys typed on the local keyboard at a virtual time (default: already
  // waiting). TypeKeys takes plain characters; TypeScan a two-code key.
  void TypeKeys(const std::string& keys, int64_t atMilliseconds = -1);
  void TypeScan(uint8_t scanCode, int64_t atMilliseconds = -1);
  int64_t NowMilliseconds() const { return now_; }
  void Advance(int64_t milliseconds);

  FakeLine line;
  bool headless = false;
  int beeps = 0;
  int presents = 0;
  std::vector<uint32_t> delays;
  std::vector<std::string> notices;
  std::vector<std::string> sysopLines;
  std::vector<host::ShellCommand> commands;
  host::ShellCommandResult commandResult{host::ShellCommandResult::Ending::kExited, 0, ""};
  std::function<void(const host::ShellCommand&)> onCommand;
  int shellRuns = 0;
  std::function<bool()> onShell;
  // Called with each key just before ReadKey returns it: lets a test look
  // at the screen at a chosen moment of a long interaction.
  std::function<void(uint8_t)> onReadKey;
  // When set, OpenLine fails with this reason.
  std::string openLineFailure;
  int openedPort = 0;
  // The port LineNamed answers for (TMARK_COMn set); 0: none.
  int namedLine = 0;
  // Virtual time after which the fake gives up (default: two days).
  int64_t starvationLimit = 2LL * 86400 * 1000;

  // --- host::Host ---
  host::TimeOfDay Now() override;
  host::CalendarDate Today() override;
  uint16_t Ticks() override;
  void Delay(uint32_t milliseconds) override;
  host::TextScreen& Screen() override { return screen_; }
  void Present() override { ++presents; }
  bool Headless() override { return headless; }
  void Beep() override { ++beeps; }
  bool KeyPressed() override;
  uint8_t ReadKey() override;
  void WaitForInput(uint32_t timeoutMilliseconds) override;
  void Wake() override {}
  host::OpenedLine OpenLine(int port) override;
  bool LineNamed(int port) override { return port == namedLine; }
  bool RunCommandInterpreter() override;
  void ConsoleNotice(const std::string& cp437Text) override { notices.push_back(cp437Text); }
  void SysopLine(const std::string& text) override { sysopLines.push_back(text); }
  // Records the command and gives `commandResult` (after `onCommand`, which
  // may write output lines through the command's own outputLine).
  host::ShellCommandResult RunSysopCommand(const host::ShellCommand& command) override {
    commands.push_back(command);
    if (onCommand) onCommand(command);
    return commandResult;
  }
  // The real file system unless a test gives it another (UseFiles).
  host::FileSystem& Files() override { return files_ ? *files_ : realFiles_; }
  void UseFiles(host::FileSystem& files) { files_ = &files; }

  // Text of a screen row (columns 1-80), and of a part of it.
  std::string Row(int row) const;
  std::string Text(int column, int row, int length) const;

 private:
  struct Key {
    int64_t at;
    uint8_t code;
  };
  void DeliverDueLineBytes();
  int64_t NextEventAfterNow() const;

  host::TextScreen screen_;
  std::deque<Key> keys_;
  int64_t now_ = 0;             // virtual milliseconds since start of the day
  int64_t dayBase_ = 0;         // ms of the day at which the clock started
  host::CalendarDate date_{1996, 3, 7};
  host::RealFileSystem realFiles_;
  host::FileSystem* files_ = nullptr;
};

}  // namespace testing_support
