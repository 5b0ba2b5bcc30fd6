#include "host/terminal_console.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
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
#include "host/key_decoder.h"
#include "host/screen_viewport.h"
#include "host/system_clock.h"

namespace host {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// On an eight-colour terminal: the pair of a foreground and a background
// (0-7 each), light grey on black in pair 0.
short EightColourPair(int foreground, int background) {
  return static_cast<short>((7 - foreground) * 8 + background);
}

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

bool Listed(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

// The key sequences the loaded terminal description lists, beside the
// encodings the key reader knows by itself.
std::vector<TerminalKeySequence> DescribedKeySequences() {
  std::vector<TerminalKeySequence> sequences;
  for (const KeyCapability& capability : TerminfoKeyCapabilities()) {
    const char* bytes = tigetstr(capability.name);
    if (Listed(bytes) && bytes[0] == '\x1b' && bytes[1] != '\0')
      sequences.push_back({bytes, capability.key});
  }
  return sequences;
}

// ncursesw draws Unicode only under a UTF-8 character type; the sysop's
// terminal of today is UTF-8 even where the locale is plain C.
void UseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Blanks a capability in the loaded terminal description in place, so that
// ncurses sends nothing for it.
void BlankCapability(const char* name) {
  char* value = tigetstr(name);
  if (Listed(value)) value[0] = '\0';
}

}  // namespace

Result<std::unique_ptr<TerminalConsole>, std::string> TerminalConsole::Open(int terminalFd) {
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(terminalFd));
  if (std::optional<std::string> reason = console->Start()) return std::move(*reason);
  return console;
}

std::optional<std::string> TerminalConsole::Start() {
  UseUtf8CharacterType();
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set";
  // Ask terminfo first: newterm reports an unknown terminal by ending the
  // program.
  int status = 0;
  if (setupterm(term, terminalFd_, &status) != OK)
    return std::string("unknown terminal type \"") + term + "\"";
  const bool placesCursor = Listed(tigetstr("cup"));
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!placesCursor) return std::string("the terminal type \"") + term + "\" cannot place the cursor";

  const int inFd = dup(terminalFd_);
  const int outFd = dup(terminalFd_);
  if (inFd >= 0) fcntl(inFd, F_SETFD, FD_CLOEXEC);
  if (outFd >= 0) fcntl(outFd, F_SETFD, FD_CLOEXEC);
  input_ = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  output_ = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  if (input_ == nullptr || output_ == nullptr) return "the terminal cannot be opened for drawing";
  curses_ = newterm(term, output_, input_);
  if (curses_ == nullptr) return std::string("the terminal \"") + term + "\" cannot be used";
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
  // The terminal sends its keys as its description lists them (keypad
  // transmit mode); the key reader reads the bytes itself, so ncurses must
  // not look at them, not even to test for keys typed ahead of a redraw.
  // Meta mode is left as the sysop set it: switched on, xterm would send
  // Alt-D as a character with the eighth bit set instead of ESC d.
  keypad(stdscr, TRUE);
  typeahead(-1);
  keys_ = KeyReader(DescribedKeySequences());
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
  CheckSize();
  clearok(curscr, TRUE);
  return std::nullopt;
}

// Which of the terminal's colour pairs shows a PC foreground (0-15) on a
// background (0-7), and with which attributes.
void TerminalConsole::SetUpColours() {
  const bool colour = has_colors() && start_color() == OK;
  const bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS > 128;
  const bool eight = colour && !sixteen && COLORS >= 8 && COLOR_PAIRS >= 64;
  // ncurses is told the terminal's own colours are unknown, so that it names
  // black as black, and so that handing the terminal back (for the shell or
  // at the end) leaves the bottom row alone instead of blanking it in its
  // idea of the default colours. With sixteen colours each of the 128
  // combinations has a pair of its own. With eight, bright foregrounds are
  // bold, and the 64 combinations need all 64 pairs: pair 0, which cannot be
  // set, is the terminal's own colours, standing for the PC's light grey on
  // black.
  if (colour) use_default_colors();
  for (int attribute = 0; attribute < 256; ++attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    Look look;
    if (attribute & 0x80) look.attributes |= A_BLINK;
    if (sixteen) {
      look.pair = static_cast<short>(1 + foreground * 8 + background);
    } else if (eight) {
      look.pair = EightColourPair(foreground & 7, background);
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
  } else if (eight) {
    for (int f = 0; f < 8; ++f)
      for (int b = 0; b < 8; ++b)
        if (const short pair = EightColourPair(f, b); pair != 0)
          init_pair(pair, kCursesColour[f], kCursesColour[b]);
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

void TerminalConsole::DrawRow(const TextScreen& screen, int row, int terminalRow,
                              int visibleColumns, bool all) {
  std::vector<cchar_t> run;
  int runStart = 0;
  auto flush = [&] {
    if (run.empty()) return;
    mvadd_wchnstr(terminalRow - 1, runStart - 1, run.data(), static_cast<int>(run.size()));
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

int TerminalConsole::TerminalRowOf(int screenRow) const {
  for (size_t index = 0; index < shownRows_.size(); ++index)
    if (shownRows_[index] == screenRow) return static_cast<int>(index) + 1;
  return 0;
}

void TerminalConsole::PlaceCursor(const TextScreen& screen) {
  const int row = TerminalRowOf(screen.CursorScreenRow());
  const int column = screen.CursorScreenColumn();
  const bool onTerminal = row != 0 && column <= COLS;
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
  shownCursorRow_ = screen.CursorScreenRow();
  shownCursorColumn_ = column;
}

// Once for each size too small to keep the status line and the prompts in
// view: over the terminal's top row, until the next key.
void TerminalConsole::CheckSize() {
  const bool tooSmall = COLS < TextScreen::kColumns || LINES < kSmallestUsefulRows;
  if (!tooSmall) {
    sizeNotice_.clear();
    noticedColumns_ = noticedRows_ = 0;
    return;
  }
  if (COLS == noticedColumns_ && LINES == noticedRows_) return;
  noticedColumns_ = COLS;
  noticedRows_ = LINES;
  sizeNotice_ = "Terminal too small (" + std::to_string(COLS) + "x" + std::to_string(LINES) +
                "): need " + std::to_string(TextScreen::kColumns) + "x" +
                std::to_string(kSmallestUsefulRows);
}

void TerminalConsole::DrawSizeNotice() {
  std::string line = sizeNotice_;
  line.resize(static_cast<size_t>(COLS), ' ');
  attr_set(A_REVERSE | A_BOLD, 0, nullptr);
  mvaddnstr(0, 0, line.c_str(), COLS);
  attr_set(A_NORMAL, 0, nullptr);
}

void TerminalConsole::Present(TextScreen& screen) {
  if (!open_) return;
  const bool cursorMoved = screen.CursorScreenRow() != shownCursorRow_ ||
                           screen.CursorScreenColumn() != shownCursorColumn_;
  if (!redrawAll_ && !screen.AnyDirty() && !cursorMoved) return;
  if (std::vector<int> rows = ShownScreenRows(screen, LINES); rows != shownRows_) {
    shownRows_ = std::move(rows);
    redrawAll_ = true;
  }
  const int visibleColumns = std::min(TextScreen::kColumns, COLS);
  if (redrawAll_ || screen.AnyDirty()) {
    for (size_t index = 0; index < shownRows_.size(); ++index)
      DrawRow(screen, shownRows_[index], static_cast<int>(index) + 1, visibleColumns, redrawAll_);
    if (!sizeNotice_.empty()) DrawSizeNotice();
  }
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
  CheckSize();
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
    pollfd ready = {terminalFd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) break;
    char bytes[256];
    const ssize_t got = read(terminalFd_, bytes, sizeof bytes);
    if (got <= 0) break;
    keys_.Feed(std::string_view(bytes, static_cast<size_t>(got)), MonotonicMilliseconds(), &decoded);
  }
  keys_.Expire(MonotonicMilliseconds(), &decoded);
  if (!decoded.empty() && !sizeNotice_.empty()) {
    sizeNotice_.clear();  // said; the next drawing shows the row beneath
    redrawAll_ = true;
  }
  codes->insert(codes->end(), decoded.begin(), decoded.end());
}

void TerminalConsole::Suspend(TextScreen& screen) {
  if (!open_) return;
  Present(screen);
  def_prog_mode();
  endwin();
  // What the interpreter writes stays in the screen's window where it is
  // shown (above the door's status line) and starts at the screen's cursor;
  // endwin has left the cursor on the terminal's last row.
  int top = 0, bottom = 0;
  for (size_t index = 0; index < shownRows_.size(); ++index) {
    if (shownRows_[index] < screen.WindowTop() || shownRows_[index] > screen.WindowBottom()) continue;
    if (top == 0) top = static_cast<int>(index) + 1;
    bottom = static_cast<int>(index) + 1;
  }
  if (change_scroll_region != nullptr && top != 0 && bottom >= top)
    WriteAll(terminalFd_, tiparm(change_scroll_region, top - 1, bottom - 1));
  MoveTerminalCursorTo(screen);
}

void TerminalConsole::Resume(TextScreen& screen) {
  if (!open_) return;
  if (change_scroll_region != nullptr)
    WriteAll(terminalFd_, tiparm(change_scroll_region, 0, LINES - 1));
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
  MoveTerminalCursorTo(screen);
}

void TerminalConsole::MoveTerminalCursorTo(const TextScreen& screen) {
  int row = TerminalRowOf(screen.CursorScreenRow());
  if (row == 0) row = static_cast<int>(shownRows_.size());
  const int column = std::min(screen.CursorScreenColumn(), COLS);
  if (cursor_address != nullptr && row > 0)
    WriteAll(terminalFd_, tiparm(cursor_address, row - 1, column - 1));
}

}  // namespace host
