#include "door/runtime/charset_probe.h"

#include <cstdint>

#include "door/runtime/ansi_detection.h"
#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/wait_char.h"
#include "host/line_utf8.h"
#include "host/program_exit.h"

namespace door {

namespace {

// "ç" in UTF-8: two bytes, both printable on a PC terminal (as "├º"), so a
// terminal that does not speak UTF-8 moves its cursor by two columns.
constexpr char kUtf8Probe[] = "\x1b[6n\xC3\xA7\x1b[6n";
constexpr char kEraseLeft[] = "\b \b";
// What the character takes on a terminal that did not say.
constexpr int kCellsWithoutAnswer = 2;

// Reads cursor-position reports (ESC "[" row ";" column "R") out of what the
// terminal sends; anything else between them is passed over.
class CursorReports {
 public:
  void Take(uint8_t c) {
    switch (state_) {
      case State::kText:
        if (c == 27) state_ = State::kEscape;
        return;
      case State::kEscape:
        if (c == '[') {
          state_ = State::kRow;
          row_ = column_ = 0;
        } else if (c != 27) {
          state_ = State::kText;
        }
        return;
      case State::kRow:
        if (c == ';') {
          state_ = State::kColumn;
          return;
        }
        Digit(c, &row_);
        return;
      case State::kColumn:
        if (c == 'R') {
          if (count_ < 2) {
            rows_[count_] = row_;
            columns_[count_] = column_;
            ++count_;
          }
          state_ = State::kText;
          return;
        }
        Digit(c, &column_);
        return;
    }
  }
  bool Both() const { return count_ == 2; }
  // Columns the cursor moved between the two reports; -1 without both or
  // when the row changed.
  int Moved() const {
    if (!Both() || rows_[0] != rows_[1]) return -1;
    return columns_[1] - columns_[0];
  }

 private:
  enum class State { kText, kEscape, kRow, kColumn };

  void Digit(uint8_t c, int* value) {
    if (c >= '0' && c <= '9' && *value < 10000) {
      *value = *value * 10 + (c - '0');
      return;
    }
    state_ = c == 27 ? State::kEscape : State::kText;
  }

  State state_ = State::kText;
  int row_ = 0, column_ = 0;
  int rows_[2] = {}, columns_[2] = {};
  int count_ = 0;
};

// Takes the terminal's answers until both reports came or `seconds` passed:
// the whole wait, however the answers trickle in and whatever else floods
// in.
CursorReports ReadCursorReports(DoorContext& door, int16_t seconds) {
  CursorReports reports;
  TickBudget budget(door.host, seconds);
  while (!reports.Both()) {
    if (!PortCarrier(door)) host::EndProgram(0, kCarrierLostWhy);
    const bool received = PortCharWaiting(door);
    if (received) reports.Take(PortReadChar(door));
    if (budget.Spent()) break;
    if (received) continue;
    PortFlush(door);
    WaitForLineBytes(door, kTickWatchMilliseconds);
  }
  return reports;
}

}  // namespace

void DoorSettleCallerCharset(DoorContext& door) {
  if (door.options.charset != CallerCharset::kAuto || !door.session.Remote()) return;
  if (door.port.utf8 == nullptr) return;
  if (DoorDetectUtf8(door)) door.port.utf8->SetTranslating(true);
}

bool DoorDetectUtf8(DoorContext& door) {
  if (!door.session.Remote() || !door.port.open) return false;
  while (PortCarrier(door) && PortCharWaiting(door)) PortReadChar(door);
  LineWrite(door, kUtf8Probe);
  const CursorReports reports = ReadCursorReports(door, AnswerWaitSeconds(door));
  const int moved = reports.Moved();
  const int cells = reports.Both() ? (moved >= 0 && moved <= 3 ? moved : 0) : kCellsWithoutAnswer;
  for (int i = 0; i < cells; ++i) LineWrite(door, kEraseLeft);
  return moved == 1;
}

}  // namespace door
