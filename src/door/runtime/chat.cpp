#include "door/runtime/chat.h"

#include <cstdint>
#include <string>

#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/door_session.h"
#include "door/runtime/file_display.h"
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
  int16_t x;
  int16_t y;
  int16_t firstRow;
  int16_t lastRow;
  int16_t colour;
};

enum class ActiveSide { kNone, kSysop, kCaller };

std::string OneChar(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

bool CallerCharWaiting() { return Session().Remote() && PortCharWaiting(); }

// Clears a half and shows its last four rows at its top, in the half's
// colour; typing goes on on its fifth row.
void ChatScroll(const ChatHalf& half) {
  SaveScreenRect(1, half.lastRow - 3, 80, half.lastRow, ChatRowBuffer);
  DoorGotoXY(1, half.firstRow);
  for (int i = 0; i < 10; ++i) DoorWriteLn("\x1b[K");
  DoorGotoXY(1, half.firstRow);
  DoorSetColor(half.colour, 0);
  for (int cell = 0; cell < 4 * 80; ++cell) DoorWrite(OneChar(ChatRowBuffer[cell * 2]));
}

void ChatNewLine(ChatHalf& half) {
  ++half.y;
  half.x = 1;
  if (half.y > half.lastRow) {
    ChatScroll(half);
    half.y = static_cast<int16_t>(half.firstRow + 4);
  }
  DoorGotoXY(half.x, half.y);
}

// The wrap at the end of a full row: the unfinished word moves to the next
// row with the typed character; the text that goes along is returned.
std::string ChatWordWrap(const std::string& rowText, uint8_t ch) {
  std::string carry;
  if (ch == kBlank) return carry;
  const size_t blank = rowText.rfind(' ');
  if (blank == std::string::npos) {
    DoorWriteLn("");
    return OneChar(ch);
  }
  const int p = static_cast<int>(blank) + 1;  // column of the last blank
  for (int i = 0; i < 80 - p; ++i) DoorWrite(kEraseLeft);
  carry = rowText.substr(blank + 1) + OneChar(ch);
  return carry;
}

void ChatHandleChar(ChatHalf& half, uint8_t ch) {
  if (ch == kEnter || (ch == kBlank && half.x == 79)) {
    ChatNewLine(half);
  } else if (ch == kBackspace) {
    if (half.x != 1) {
      DoorWrite(kEraseLeft);
      --half.x;
    }
  } else if (half.x != 80) {
    DoorWrite(OneChar(ch));
    ++half.x;
  } else {
    SaveScreenRect(1, half.y, 80, half.y, ChatRowBuffer);
    std::string rowText;
    for (int column = 0; column < 79; ++column)
      rowText.push_back(static_cast<char>(ChatRowBuffer[column * 2]));
    const std::string carry = ChatWordWrap(rowText, ch);
    ChatNewLine(half);
    DoorWrite(carry);
    half.x = static_cast<int16_t>(carry.size() + 1);
  }
}

void FullScreenChat() {
  DoorWrite(OneChar(kFormFeed));
  DoorGotoXY(1, 11);
  DoorSetColor(14, 0);
  DoorWrite(std::string(80, shared::kDoubleBox.horizontal));
  DoorGotoXY(33, 11);
  DoorWrite("[");
  DoorSetColor(10, 0);
  DoorWrite(" Chat Mode ");
  DoorSetColor(14, 0);
  DoorWrite("]");
  DoorGotoXY(1, 1);
  DoorSetColor(15, 0);

  ChatHalf sysop{1, 1, 1, 10, 15};
  ChatHalf caller{1, 12, 12, 21, 11};
  ActiveSide active = ActiveSide::kNone;
  for (;;) {
    if (LocalKeyWaiting()) {
      const uint8_t ch = DoorReadKey();
      if (ch == kFormFeed || ch == 0) continue;
      if (active != ActiveSide::kSysop) {
        active = ActiveSide::kSysop;
        DoorSetColor(sysop.colour, 0);
        DoorGotoXY(sysop.x, sysop.y);
      }
      if (ch == kEscape) break;
      ChatHandleChar(sysop, ch);
    } else if (CallerCharWaiting()) {
      const uint8_t ch = DoorReadKey();
      if (ch == kFormFeed) continue;
      if (active != ActiveSide::kCaller) {
        active = ActiveSide::kCaller;
        DoorSetColor(caller.colour, 0);
        DoorGotoXY(caller.x, caller.y);
      }
      ChatHandleChar(caller, ch);
    } else {
      WaitForKeyOrNextSecond();
    }
  }
}

// Line-mode output of one typed character: a word that does not fit in the
// row moves whole to the next one.
void ChatPutChar(uint8_t ch) {
  host::TextScreen& screen = host::ActiveHost().Screen();
  if (screen.CursorColumn() != 80) {
    DoorWrite(OneChar(ch));
    return;
  }
  const int row = screen.CursorScreenRow();
  uint8_t rowCells[79 * 2];
  SaveScreenRect(1, row, 79, row, rowCells);
  int k = 0;
  for (int column = 79; column >= 2; --column) {
    if (rowCells[(column - 1) * 2] == ' ') {
      k = column;
      break;
    }
  }
  if (k == 0) {
    DoorWrite(OneChar(ch));
    return;
  }
  for (int i = 0; i < 79 - k; ++i) DoorWrite(kEraseLeft);
  DoorWriteLn(" ");
  for (int column = k + 1; column <= 79; ++column) DoorWrite(OneChar(rowCells[(column - 1) * 2]));
  DoorWrite(OneChar(ch));
}

void LineModeShow(uint8_t ch) {
  if (ch == kEnter) {
    DoorWriteLn("");
    DoorWriteLn("");
  } else if (ch == kBlank || ch == kBackspace) {
    DoorWrite(OneChar(ch));
  } else {
    ChatPutChar(ch);
  }
}

void LineModeChat(int32_t chatStart) {
  DoorWriteLn("");
  DoorWriteLn("Chat mode entered..........");
  DoorWriteLn("");
  int32_t lastRefresh = chatStart;
  for (;;) {
    if (Session().Remote() && !PortCarrier()) host::EndProgram(0);
    if (SecondsSince(lastRefresh) > 60) {
      DoorStatusLine(false);
      lastRefresh = SecondsNow();
    }
    bool typed = false;
    if (LocalKeyWaiting()) {
      typed = true;
      const uint8_t ch = ReadLocalKey();
      if (ch == kEscape) break;
      if (ch != 0) LineModeShow(ch);
    }
    if (CallerCharWaiting()) {
      typed = true;
      LineModeShow(PortReadChar());
    }
    if (!typed) WaitForKeyOrNextSecond();
  }
}

}  // namespace

void DoorChat() {
  Runtime().InChat = true;
  const int32_t chatStart = SecondsNow();
  const CallerScreen saved = SaveCallerScreen(ChatScreenBuffer);

  bool fullScreen = Session().AnsiMode;
  if (!fullScreen && DoorDetectAnsi()) {
    Session().AnsiMode = true;
    fullScreen = true;
  }
  if (fullScreen) {
    FullScreenChat();
  } else {
    LineModeChat(chatStart);
  }

  Runtime().InChat = false;
  if (!fullScreen) {
    DoorWriteLn("");
    DoorWriteLn("Chat mode ended..........");
    DoorPause(1000);
  }
  RepaintCallerScreen(saved, ChatScreenBuffer);
}

}  // namespace door
