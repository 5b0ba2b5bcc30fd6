#pragma once
// The sysop's real terminal through ncursesw: shows a TextScreen (CP437
// glyphs, the 16 PC colours and blink, the cursor) and reads the keyboard as
// PC keys. Only cells are ever drawn, so nothing a caller sends reaches the
// terminal as a control sequence. The terminal keeps the normal screen (no
// alternate screen), so the last picture stays visible after the program.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "host/key_decoder.h"
#include "host/text_screen.h"

struct screen;  // ncurses' SCREEN

namespace host {

class TerminalConsole {
 public:
  // Takes over the terminal open on `terminalFd` (which the caller keeps
  // open until after Close). Null with *error when TERM names no usable
  // terminal.
  static std::unique_ptr<TerminalConsole> Open(int terminalFd, std::string* error);
  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Draws the cells that changed (all after a resize), places the cursor,
  // one refresh; marks the screen clean.
  void Present(TextScreen& screen);
  // Takes the terminal's new size and redraws everything.
  void Resize(TextScreen& screen);
  void Beep();

  // The descriptor to poll for keys.
  int InputDescriptor() const { return terminalFd_; }
  // Takes every key the terminal has delivered, without waiting, and
  // appends their PC codes to *codes.
  void ReadKeys(std::deque<uint8_t>* codes);

  // Hands the terminal back to the shell mode (for a command interpreter)
  // and takes it again with a full redraw.
  void Suspend();
  void Resume(TextScreen& screen);

  // Shows the screen a last time, leaves the cursor at the screen's cursor
  // and restores the terminal. The picture stays. Idempotent.
  void Close(TextScreen& screen);

 private:
  explicit TerminalConsole(int terminalFd) : terminalFd_(terminalFd) {}
  bool Start(std::string* error);
  void SetUpColours();
  void DrawRow(const TextScreen& screen, int row, int visibleColumns, bool all);
  void PlaceCursor(const TextScreen& screen);

  int terminalFd_;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  struct screen* curses_ = nullptr;
  bool open_ = false;
  bool redrawAll_ = true;
  int shownCursorRow_ = -1, shownCursorColumn_ = -1;
  int cursorMode_ = -1;  // what curs_set last got
  // Per attribute byte: ncurses attributes and colour pair.
  struct Look {
    unsigned long attributes = 0;
    short pair = 0;
  };
  Look looks_[256];
  wchar_t glyphs_[256] = {};
  KeyDecoder decoder_;
};

}  // namespace host
