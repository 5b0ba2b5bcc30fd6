/*
 * Answers every host call at once from memory or with a fixed value, except that Files() reaches
 * the real disk. Code under measurement draws into the one screen held here and takes its keys
 * from ReadKey, which counts them.
 */
#pragma once
// A host for in-process measurements: the screen in memory, a keyboard on
// which a key is always waiting, sleeps that return at once, no line.

#include <cstdint>

#include "host/host.h"
#include "host/real_file_system.h"

namespace bench {

class BenchHost : public host::Host {
 public:
  // 13 is carriage return, the Enter key.
  explicit BenchHost(uint8_t key = 13) : key_(key) {}

  host::TimeOfDay Now() override { return {}; }
  host::CalendarDate Today() override { return {}; }
  // The clock stands still, so a loop waiting for ticks to advance would not end.
  uint16_t Ticks() override { return 0; }
  void Delay(uint32_t) override {}
  host::TextScreen& Screen() override { return screen_; }
  // Nothing is drawn, but the marks are cleared as after a real redraw, so one page's changes
  // don't carry into the next.
  void Present() override { screen_.MarkAllClean(); }
  bool Headless() override { return true; }
  void Beep() override {}
  // Never turns false: a loop that empties the keyboard first would spin forever.
  bool KeyPressed() override { return true; }
  uint8_t ReadKey() override {
    ++keysRead;
    return key_;
  }
  void WaitForInput(uint32_t) override {}
  void Wake() override {}
  host::OpenedLine OpenLine(int) override { return std::string("no line"); }
  bool LineNamed(int) override { return false; }
  bool RunCommandInterpreter() override { return false; }
  host::FileSystem& Files() override { return files_; }
  void ConsoleNotice(const std::string&) override {}
  void SysopLine(const std::string&) override {}
  host::ShellCommandResult RunSysopCommand(const host::ShellCommand&) override {
    host::ShellCommandResult result;
    result.reason = "no commands here";
    return result;
  }

  // Runs on for the host's lifetime, so measure by difference: 10 before and 14 after means 4 keys
  // read.
  int64_t keysRead = 0;

 private:
  uint8_t key_;
  host::TextScreen screen_;
  host::RealFileSystem files_;
};

}  // namespace bench
