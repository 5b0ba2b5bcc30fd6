#include "editor/phone_list.h"

#include <string>

#include "editor/editor_console.h"
#include "editor/phone_database_access.h"
#include "shared/cp437_boxes.h"

namespace editor {

namespace {

void DrawListHeader(host::Host& host, int16_t count) {
  host.Screen().ClearWindow();
  EndLine(host);
  SetColors(host, 4, 0);
  Write(host, "Entries: " + std::to_string(count));
  EndLine(host);
  SetColors(host, 14, 0);
  Write(host, "#  Phone Number");
  EndLine(host);
  // Fifteen characters, the width of "#  Phone Number" above it.
  Write(host, std::string(15, shared::kDoubleBox.horizontal));
  EndLine(host);
}

}  // namespace

void ShowPhoneList(host::Host& host, shared::PhoneDatabase& database) {
  const int16_t count = Checked(database.RecordCount());
  if (count > 0) DrawListHeader(host, count);
  for (int16_t index = 0; index < count; ++index) {
    const int counter = index + 1;
    const std::string text = Checked(database.RecordText(index));
    if (counter % 10 == 0) {
      WaitForKey(host);
      DrawListHeader(host, count);
    }
    SetColors(host, 15, 0);
    Write(host, std::to_string(counter) + ") ");
    SetColors(host, 3, 0);
    Write(host, text);
    // A door's claim that the upgrade never followed (the door was ended
    // in between); the door's next validation of the number takes it over.
    if (Checked(database.RecordUnfinished(index))) {
      SetColors(host, 12, 0);
      Write(host, " (unfinished claim)");
    }
    EndLine(host);
  }
}

}  // namespace editor
