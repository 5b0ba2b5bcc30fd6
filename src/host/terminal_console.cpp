#include "host/terminal_console.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <vector>

#include "host/cp437.h"

namespace host {

namespace {

// Short: Alt-letter arrives from the terminal as ESC and the letter in one
// write; a lone Esc should not feel slow.
constexpr int kEscapeDelayMilliseconds = 40;

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void WriteAll(int fd, const char* text) {
  if (text == nullptr) return;
  size_t length = std::char_traits<char>::length(text);
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// Blanks a capability in the loaded terminal description in place, so that
// ncurses sends nothing for it.
void BlankCapability(const char* name) {
  char* value = tigetstr(name);
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) value[0] = '\0';
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open(int terminalFd, std::string* error) {
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(terminalFd));
  if (!console->Start(error)) return nullptr;
  return console;
}

// ncursesw draws Unicode only under a UTF-8 character type; the sysop's
// terminal of today is UTF-8 even where the locale is plain C.
void UseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool TerminalConsole::Start(std::string* error) {
  UseUtf8CharacterType();
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    if (error) *error = "TERM is not set";
    return false;
  }
  // Ask terminfo first: newterm reports an unknown terminal by ending the
  // program.
  int status = 0;
  if (setupterm(term, terminalFd_, &status) != OK) {
    if (error) *error = std::string("unknown terminal type \"") + term + "\"";
    return false;
  }
  const char* cursorAddress = tigetstr("cup");
  const bool placesCursor = cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!placesCursor) {
    if (error) *error = std::string("the terminal type \"") + term + "\" cannot place the cursor";
    return false;
  }

  const int inFd = dup(terminalFd_);
  const int outFd = dup(terminalFd_);
  if (inFd >= 0) fcntl(inFd, F_SETFD, FD_CLOEXEC);
  if (outFd >= 0) fcntl(outFd, F_SETFD, FD_CLOEXEC);
  input_ = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  output_ = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  if (input_ == nullptr || output_ == nullptr) {
    if (error) *error = "the terminal cannot be opened for drawing";
    return false;
  }
  set_escdelay(kEscapeDelayMilliseconds);
  curses_ = newterm(term, output_, input_);
  if (curses_ == nullptr) {
    if (error) *error = std::string("the terminal \"") + term + "\" cannot be used";
    return false;
  }
  // Keep the picture on the normal screen: newterm has only buffered the
  // switch to the alternate screen, so wrap up once (switching straight
  // back) and blank both switches before drawing anything.
  endwin();
  BlankCapability("smcup");
  BlankCapability("rmcup");

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // Ctrl-S and Ctrl-Q are keys for the programs, not flow control.
  struct termios modes = {};
  if (tcgetattr(terminalFd_, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(terminalFd_, TCSANOW, &modes);
  }
  def_prog_mode();

  SetUpColours();
  for (int code = 0; code < 256; ++code) {
    const wchar_t glyph = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(code)));
    // A glyph the terminal's locale cannot show in one column would shift
    // the rest of the row.
    glyphs_[code] = wcwidth(glyph) == 1 ? glyph : L'?';
  }
  open_ = true;
  redrawAll_ = true;
  clearok(curscr, TRUE);
  return true;
}

void TerminalConsole::SetUpColours() {
  const bool colour = has_colors() && start_color() == OK;
  // Otherwise ncurses takes the terminal's own colours for white on black
  // and leaves a black background unsaid; the PC's black is black.
  if (colour) use_default_colors();
  const bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS > 128;
  for (int attribute = 0; attribute < 256; ++attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    Look look;
    if (attribute & 0x80) look.attributes |= A_BLINK;
    if (sixteen) {
      look.pair = static_cast<short>(1 + foreground * 8 + background);
    } else if (colour && COLOR_PAIRS > 64) {
      look.pair = static_cast<short>(1 + (foreground & 7) * 8 + background);
      if (foreground & 8) look.attributes |= A_BOLD;
    } else {
      // No colours: bright as bold, a coloured background as reverse.
      if (foreground & 8) look.attributes |= A_BOLD;
      if (background != 0) look.attributes |= A_REVERSE;
    }
    looks_[attribute] = look;
  }
  if (sixteen) {
    for (int f = 0; f < 16; ++f)
      for (int b = 0; b < 8; ++b)
        init_pair(static_cast<short>(1 + f * 8 + b),
                  static_cast<short>(kCursesColour[f & 7] + (f & 8)), kCursesColour[b]);
  } else if (colour && COLOR_PAIRS > 64) {
    for (int f = 0; f < 8; ++f)
      for (int b = 0; b < 8; ++b)
        init_pair(static_cast<short>(1 + f * 8 + b), kCursesColour[f], kCursesColour[b]);
  }
}

TerminalConsole::~TerminalConsole() {
  if (open_) {
    endwin();
    open_ = false;
  }
  if (curses_ != nullptr) delscreen(curses_);
  if (input_ != nullptr) fclose(input_);
  if (output_ != nullptr) fclose(output_);
}

void TerminalConsole::DrawRow(const TextScreen& screen, int row, int visibleColumns, bool all) {
  std::vector<cchar_t> run;
  int runStart = 0;
  auto flush = [&] {
    if (run.empty()) return;
    mvadd_wchnstr(row - 1, runStart - 1, run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  for (int column = 1; column <= visibleColumns; ++column) {
    if (!all && !screen.Dirty(column, row)) {
      flush();
      continue;
    }
    if (run.empty()) runStart = column;
    const Cell cell = screen.CellAt(column, row);
    const Look& look = looks_[cell.attribute];
    const wchar_t text[2] = {glyphs_[cell.character], L'\0'};
    cchar_t shown;
    setcchar(&shown, text, static_cast<attr_t>(look.attributes), look.pair, nullptr);
    run.push_back(shown);
  }
  flush();
}

void TerminalConsole::PlaceCursor(const TextScreen& screen) {
  const int row = screen.CursorScreenRow();
  const int column = screen.CursorScreenColumn();
  const bool onTerminal = row <= LINES && column <= COLS;
  const int mode = screen.CursorVisible() && onTerminal ? 1 : 0;
  if (onTerminal) {
    move(row - 1, column - 1);
  } else {
    move(0, 0);
  }
  if (mode != cursorMode_) {
    curs_set(mode);
    cursorMode_ = mode;
  }
  shownCursorRow_ = row;
  shownCursorColumn_ = column;
}

void TerminalConsole::Present(TextScreen& screen) {
  if (!open_) return;
  const bool cursorMoved = screen.CursorScreenRow() != shownCursorRow_ ||
                           screen.CursorScreenColumn() != shownCursorColumn_;
  if (!redrawAll_ && !screen.AnyDirty() && !cursorMoved) return;
  const int visibleRows = std::min(TextScreen::kRows, LINES);
  const int visibleColumns = std::min(TextScreen::kColumns, COLS);
  if (redrawAll_ || screen.AnyDirty())
    for (int row = 1; row <= visibleRows; ++row) DrawRow(screen, row, visibleColumns, redrawAll_);
  PlaceCursor(screen);
  refresh();
  screen.MarkAllClean();
  redrawAll_ = false;
}

void TerminalConsole::Resize(TextScreen& screen) {
  if (!open_) return;
  struct winsize size = {};
  if (ioctl(terminalFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  clearok(curscr, TRUE);
  redrawAll_ = true;
  Present(screen);
}

void TerminalConsole::Beep() {
  if (open_) beep();
}

void TerminalConsole::ReadKeys(std::deque<uint8_t>* codes) {
  if (!open_) return;
  std::vector<uint8_t> decoded;
  for (;;) {
    wint_t key = 0;
    const int kind = get_wch(&key);
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
      redrawAll_ = true;
      continue;
    }
    decoder_.Feed(TerminalKey{kind == KEY_CODE_YES, static_cast<uint32_t>(key)}, &decoded);
  }
  // ncurses has already waited the escape delay for whatever follows an
  // ESC: nothing came, so it was the Esc key itself.
  decoder_.Flush(&decoded);
  codes->insert(codes->end(), decoded.begin(), decoded.end());
}

void TerminalConsole::Suspend() {
  if (!open_) return;
  def_prog_mode();
  endwin();
}

void TerminalConsole::Resume(TextScreen& screen) {
  if (!open_) return;
  reset_prog_mode();
  cursorMode_ = -1;
  Resize(screen);
}

void TerminalConsole::Close(TextScreen& screen) {
  if (!open_) return;
  Present(screen);
  endwin();
  open_ = false;
  // endwin parks the cursor on the last row; put it back where the screen
  // has it, so that what follows on the terminal continues from there.
  const int row = std::min(screen.CursorScreenRow(), LINES);
  const int column = std::min(screen.CursorScreenColumn(), COLS);
  if (cursor_address != nullptr) WriteAll(terminalFd_, tiparm(cursor_address, row - 1, column - 1));
}

}  // namespace host
