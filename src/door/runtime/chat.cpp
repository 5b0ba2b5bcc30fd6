/*
 * Runs the chat between the sysop's keyboard and the caller's line. DoorChat saves the screen,
 * picks one of two modes and repaints when the chat is over. With ANSI the screen is split into
 * two halves, each with its own typing position, and the cursor moves across when the typing side
 * changes. Without ANSI both sides share one running text. Both modes wrap words by reading the
 * current row back from the local screen, so the displayed row serves as the text buffer.
 */
#include "door/runtime/chat.h"

#include <cstdint>
#include <string>

#include "door/runtime/ansi_detection.h"
#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/door_time.h"
#include "door/runtime/local_keys.h"
#include "door/runtime/screen_copy.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/status_line.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/cp437_boxes.h"

namespace door {

namespace {

constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kBlank = 32;
constexpr char kEraseLeft[] = "\b \b";

// One half of the full-screen chat: the sysop's rows 1-10, the caller's 12-21.
struct ChatHalf {
  // x and y are where this side's next character goes. x = 80 means columns 1-79 are full, so the
  // next printable character wraps.
  int16_t x;
  int16_t y;
  int16_t firstRow;
  int16_t lastRow;
  int16_t colour;
};

// kNone makes the first key of either side set its colour and cursor position.
enum class ActiveSide { kNone, kSysop, kCaller };

std::string OneChar(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

bool CallerCharWaiting(DoorContext& door) { return door.session.Remote() && PortCharWaiting(door); }

// Clears a half and shows its last four rows at its top, in the half's
// colour; typing goes on on its fifth row.
void ChatScroll(DoorContext& door, const ChatHalf& half) {
  // The copy must come before the clearing loop: rows 7-10 move to 1-4 for the sysop, 18-21 to
  // 12-15 for the caller. Four rows of 80 cells at two bytes each fill the 640 bytes of ChatRow
  // exactly.
  SaveScreenRect(door, 1, half.lastRow - 3, 80, half.lastRow, door.screens.ChatRow);
  DoorGotoXY(door, 1, half.firstRow);
  for (int i = 0; i < 10; ++i) DoorWriteLn(door, "\x1b[K");
  DoorGotoXY(door, 1, half.firstRow);
  DoorSetColor(door, half.colour, 0);
  for (int cell = 0; cell < 4 * 80; ++cell)
    DoorWrite(door, OneChar(door.screens.ChatRow[cell * 2]));
}

void ChatNewLine(DoorContext& door, ChatHalf& half) {
  ++half.y;
  half.x = 1;
  if (half.y > half.lastRow) {
    ChatScroll(door, half);
    half.y = static_cast<int16_t>(half.firstRow + 4);
  }
  DoorGotoXY(door, half.x, half.y);
}

// The wrap at the end of a full row: the unfinished word moves to the next
// row with the typed character; the text that goes along is returned.
std::string ChatWordWrap(DoorContext& door, const std::string& rowText, uint8_t ch) {
  std::string carry;
  // A blank typed after a full row is swallowed; the row break takes its place.
  if (ch == kBlank) return carry;
  const size_t blank = rowText.rfind(' ');
  if (blank == std::string::npos) {
    DoorWriteLn(door, "");
    return OneChar(ch);
  }
  // With the last blank in column 75, five erasures take the cursor from column 80 back to 75,
  // removing the blank and the four letters after it. Those four letters and the typed character
  // are carried, so typing goes on in column 6.
  const int p = static_cast<int>(blank) + 1;  // column of the last blank
  for (int i = 0; i < 80 - p; ++i) DoorWrite(door, kEraseLeft);
  carry = rowText.substr(blank + 1) + OneChar(ch);
  return carry;
}

void ChatHandleChar(DoorContext& door, ChatHalf& half, uint8_t ch) {
  // A blank due in column 79 breaks the row instead of being written.
  if (ch == kEnter || (ch == kBlank && half.x == 79)) {
    ChatNewLine(door, half);
  } else if (ch == kBackspace) {
    // At column 1 a backspace does nothing, so it never climbs into the row above.
    if (half.x != 1) {
      DoorWrite(door, kEraseLeft);
      --half.x;
    }
  } else if (half.x != 80) {
    DoorWrite(door, OneChar(ch));
    ++half.x;
  } else {
    SaveScreenRect(door, 1, half.y, 80, half.y, door.screens.ChatRow);
    std::string rowText;
    for (int column = 0; column < 79; ++column)
      rowText.push_back(static_cast<char>(door.screens.ChatRow[column * 2]));
    // The wrap erases the moved word before ChatNewLine may scroll, so the rows kept by the scroll
    // no longer show it. The carried text is a string of its own because scrolling overwrites
    // ChatRow.
    const std::string carry = ChatWordWrap(door, rowText, ch);
    ChatNewLine(door, half);
    DoorWrite(door, carry);
    half.x = static_cast<int16_t>(carry.size() + 1);
  }
}

void FullScreenChat(DoorContext& door) {
  DoorWrite(door, OneChar(kFormFeed));
  // A form feed is only a line feed to an xterm-like terminal.
  if (door.session.AnsiMode) DoorWrite(door, kAnsiClearAndHome);
  DoorGotoXY(door, 1, 11);
  DoorSetColor(door, 14, 0);
  DoorWrite(door, std::string(80, shared::kDoubleBox.horizontal));
  DoorGotoXY(door, 33, 11);
  DoorWrite(door, "[");
  DoorSetColor(door, 10, 0);
  DoorWrite(door, " Chat Mode ");
  DoorSetColor(door, 14, 0);
  DoorWrite(door, "]");
  DoorGotoXY(door, 1, 1);
  DoorSetColor(door, 15, 0);

  ChatHalf sysop{1, 1, 1, 10, 15};
  ChatHalf caller{1, 12, 12, 21, 11};
  ActiveSide active = ActiveSide::kNone;
  for (;;) {
    if (LocalKeyWaiting(door)) {
      const uint8_t ch = DoorReadKey(door);
      // A form feed is dropped in both branches, since written out it is the very character used
      // above to clear the screen.
      if (ch == kFormFeed || ch == 0) continue;
      if (active != ActiveSide::kSysop) {
        active = ActiveSide::kSysop;
        DoorSetColor(door, sysop.colour, 0);
        DoorGotoXY(door, sysop.x, sysop.y);
      }
      // Escape ends the chat only in this branch; one read in the caller's branch is handled as an
      // ordinary character.
      if (ch == kEscape) break;
      ChatHandleChar(door, sysop, ch);
    } else if (CallerCharWaiting(door)) {
      const uint8_t ch = DoorReadKey(door);
      if (ch == kFormFeed) continue;
      if (active != ActiveSide::kCaller) {
        active = ActiveSide::kCaller;
        DoorSetColor(door, caller.colour, 0);
        DoorGotoXY(door, caller.x, caller.y);
      }
      ChatHandleChar(door, caller, ch);
    } else {
      // Nothing typed: a caller who hung up ends the chat and the door.
      if (door.session.Remote() && !PortCarrier(door)) EndForLostCarrier(door);
      WaitForKeyOrNextSecond(door);
    }
  }
}

// Line-mode output of one typed character: a word that does not fit in the
// row moves whole to the next one.
void ChatPutChar(DoorContext& door, uint8_t ch) {
  // No column count is kept here: the local screen's cursor tells when the row is full. Enter,
  // blank and backspace do not get this far, as LineModeShow handles them itself.
  host::TextScreen& screen = door.host.Screen();
  if (screen.CursorColumn() != 80) {
    DoorWrite(door, OneChar(ch));
    return;
  }
  const int row = screen.CursorScreenRow();
  uint8_t rowCells[79 * 2];
  SaveScreenRect(door, 1, row, 79, row, rowCells);
  int k = 0;
  for (int column = 79; column >= 2; --column) {
    if (rowCells[(column - 1) * 2] == ' ') {
      k = column;
      break;
    }
  }
  // Without a blank in columns 2-79 there is nowhere to break, so the character simply goes into
  // column 80.
  if (k == 0) {
    DoorWrite(door, OneChar(ch));
    return;
  }
  // With the last blank in column 75, four erasures bring the cursor back from 80 to 76; the
  // letters of columns 76-79 are then written again on the next row from the saved cells.
  for (int i = 0; i < 79 - k; ++i) DoorWrite(door, kEraseLeft);
  DoorWriteLn(door, " ");
  for (int column = k + 1; column <= 79; ++column)
    DoorWrite(door, OneChar(rowCells[(column - 1) * 2]));
  DoorWrite(door, OneChar(ch));
}

void LineModeShow(DoorContext& door, uint8_t ch) {
  if (ch == kEnter) {
    DoorWriteLn(door, "");
    DoorWriteLn(door, "");
  } else if (ch == kBlank || ch == kBackspace) {
    DoorWrite(door, OneChar(ch));
  } else {
    ChatPutChar(door, ch);
  }
}

void LineModeChat(DoorContext& door, int32_t chatStart) {
  DoorWriteLn(door, "");
  DoorWriteLn(door, "Chat mode entered..........");
  DoorWriteLn(door, "");
  int32_t lastRefresh = chatStart;
  for (;;) {
    // Keys are read here directly and not through DoorReadKey, so this loop has to look at the
    // carrier and refresh the status line itself.
    if (door.session.Remote() && !PortCarrier(door)) host::EndProgram(0, kCarrierLostWhy);
    if (SecondsSince(door, lastRefresh) > 60) {
      DoorStatusLine(door, false);
      lastRefresh = SecondsNow(door);
    }
    bool typed = false;
    if (LocalKeyWaiting(door)) {
      typed = true;
      const uint8_t ch = ReadLocalKey(door);
      if (ch == kEscape) break;
      if (ch != 0) LineModeShow(door, ch);
    }
    if (CallerCharWaiting(door)) {
      typed = true;
      LineModeShow(door, PortReadChar(door));
    }
    if (!typed) WaitForKeyOrNextSecond(door);
  }
}

}  // namespace

void DoorChat(DoorContext& door) {
  door.runtime.InChat = true;
  const int32_t chatStart = SecondsNow(door);
  // ChatScreen holds this copy until the repaint at the end; the scrolling and wrapping work in
  // ChatRow and leave it alone.
  const CallerScreen saved = SaveCallerScreen(door, door.screens.ChatScreen);

  bool fullScreen = door.session.AnsiMode;
  // The detection drops whatever the caller has already sent. When it succeeds, AnsiMode stays on
  // for the session after the chat.
  if (!fullScreen && DoorDetectAnsi(door)) {
    door.session.AnsiMode = true;
    fullScreen = true;
  }
  if (fullScreen) {
    FullScreenChat(door);
  } else {
    LineModeChat(door, chatStart);
  }

  door.runtime.InChat = false;
  if (!fullScreen) {
    DoorWriteLn(door, "");
    DoorWriteLn(door, "Chat mode ended..........");
    DoorPause(door, 1000);
  }
  RepaintCallerScreen(door, saved, door.screens.ChatScreen);
}

}  // namespace door
