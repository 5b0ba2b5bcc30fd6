#pragma once
// The host: everything the programs need of the machine, behind one
// interface, so that door and editor code run the same on the real terminal,
// headless, and against the fake host of the unit tests.

#include <cstdint>
#include <memory>
#include <string>

#include "host/clock.h"
#include "host/file_system.h"
#include "host/serial_line.h"
#include "host/shell_command.h"
#include "host/text_screen.h"

namespace host {

class Host {
 public:
  virtual ~Host() = default;

  // Clock.
  virtual TimeOfDay Now() = 0;
  virtual CalendarDate Today() = 0;
  // BIOS tick counter, low 16 bits.
  virtual uint16_t Ticks() = 0;
  // Sleeps; the screen is shown first. Wakes early only for a signal that
  // ends the program.
  virtual void Delay(uint32_t milliseconds) = 0;

  // The local screen.
  virtual TextScreen& Screen() = 0;
  // Shows the cells that changed since the last call.
  virtual void Present() = 0;
  // No terminal for the sysop: the screen lives in memory only and no key
  // ever arrives.
  virtual bool Headless() = 0;
  // The terminal's bell.
  virtual void Beep() = 0;

  // The local keyboard. ReadKey blocks without using the processor until a
  // key arrives; two-code keys give 0 and then the PC scan code.
  virtual bool KeyPressed() = 0;
  virtual uint8_t ReadKey() = 0;

  // Blocks until a local key is waiting, the line has delivered bytes (see
  // Wake), or the timeout passes. The screen is shown first.
  virtual void WaitForInput(uint32_t timeoutMilliseconds) = 0;
  // Thread-safe: makes a current or the next WaitForInput return.
  virtual void Wake() = 0;

  // Opens the line that stands for COMn (n = 1-4); the error names the
  // device and why it failed.
  virtual OpenedLine OpenLine(int port) = 0;
  // A line is named for COMn (TMARK_COMn, or the line a drop file handed
  // over): the caller is on it even where the drop file calls the session
  // local.
  virtual bool LineNamed(int port) = 0;

  // Runs the command interpreter on the sysop's terminal and waits for it,
  // handing the terminal over and taking it back. The screen is shown
  // first; the interpreter starts at its cursor and scrolls inside its
  // window. False when it could not be started.
  virtual bool RunCommandInterpreter() = 0;

  // The files of the machine: DOS-style names, DOS error numbers.
  virtual FileSystem& Files() = 0;

  // A line for the sysop that must outlive the screen: start-up errors and
  // fatal notices. Written to standard error when headless. CP437 text.
  virtual void ConsoleNotice(const std::string& cp437Text) = 0;

  // A line for the sysop that the screen never shows (what the sysop's own
  // command wrote, and how it ended): on standard error, after the sysop's
  // terminal has been given back; in the system log when standard error
  // is the caller's line. Text as it is (a command writes UTF-8).
  virtual void SysopLine(const std::string& text) = 0;

  // Runs a command of the sysop's away from the caller and waits for it,
  // at most its limit (see shell_command.h).
  virtual ShellCommandResult RunSysopCommand(const ShellCommand& command) = 0;
};

}  // namespace host
