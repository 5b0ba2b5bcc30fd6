#pragma once
// The sysop's real terminal through ncursesw: shows a TextScreen (CP437
// glyphs, the 16 PC colours and blink, the cursor) and reads the keyboard as
// PC keys. Only cells are ever drawn, so nothing a caller sends reaches the
// terminal as a control sequence. The terminal keeps the normal screen (no
// alternate screen), so the last picture stays visible after the program.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_error.h"
#include "host/key_reader.h"
#include "host/text_screen.h"

struct screen;  // ncurses' SCREEN

namespace host {

class TerminalConsole {
 public:
  // Takes over the terminal open on `terminalFd` (which the caller keeps
  // open until after Close); or why TERM names no usable terminal.
  static Result<std::unique_ptr<TerminalConsole>, std::string> Open(int terminalFd);
  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // The fewest rows that keep the door's status line and every prompt in
  // view; a terminal with fewer rows or columns is told it is too small.
  static constexpr int kSmallestUsefulRows = 24;

  // Draws the cells that changed (all after a resize), places the cursor,
  // one refresh; marks the screen clean. A terminal of fewer than 25 rows
  // shows the rows screen_viewport.h chooses.
  void Present(TextScreen& screen);
  // Takes the terminal's new size and redraws everything.
  void Resize(TextScreen& screen);
  void Beep();

  // The descriptor to poll for keys.
  int InputDescriptor() const { return terminalFd_; }
  // Takes every byte the terminal has delivered, without waiting, and
  // appends the PC codes of the keys they make to *codes.
  void ReadKeys(std::deque<uint8_t>* codes);
  // When bytes held for a key sequence (an ESC so far) must be decided, on
  // the monotonic clock: a wait for keys should end then and read again.
  std::optional<int64_t> KeyDeadline() const { return keys_.Deadline(); }

  // Shows the screen, then hands the terminal back to the shell mode (for a
  // command interpreter) with the cursor at the screen's cursor and the
  // terminal's scrolling kept to the screen's window; takes it again with a
  // full redraw.
  void Suspend(TextScreen& screen);
  void Resume(TextScreen& screen);

  // Shows the screen a last time, leaves the cursor at the screen's cursor
  // and restores the terminal. The picture stays. Idempotent.
  void Close(TextScreen& screen);

 private:
  explicit TerminalConsole(int terminalFd) : terminalFd_(terminalFd) {}
  // Why the terminal cannot be used; nothing once it is taken over.
  std::optional<std::string> Start();
  void SetUpColours();
  void DrawRow(const TextScreen& screen, int row, int terminalRow, int visibleColumns, bool all);
  // The terminal row (from 1) that shows a screen row; 0 when none does.
  int TerminalRowOf(int screenRow) const;
  void PlaceCursor(const TextScreen& screen);
  // Outside ncurses: the terminal's cursor to where the screen has it.
  void MoveTerminalCursorTo(const TextScreen& screen);
  void CheckSize();
  void DrawSizeNotice();

  int terminalFd_;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  struct screen* curses_ = nullptr;
  bool open_ = false;
  bool redrawAll_ = true;
  int shownCursorRow_ = -1, shownCursorColumn_ = -1;
  int cursorMode_ = -1;  // what curs_set last got
  std::vector<int> shownRows_;  // the screen row of each terminal row
  std::string sizeNotice_;      // shown until the next key
  int noticedColumns_ = 0, noticedRows_ = 0;
  // Per attribute byte: ncurses attributes and colour pair.
  struct Look {
    unsigned long attributes = 0;
    short pair = 0;
  };
  Look looks_[256];
  wchar_t glyphs_[256] = {};
  KeyReader keys_;
};

}  // namespace host
