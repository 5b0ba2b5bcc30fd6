#include "editor/phone_screens.h"

#include <string>

#include "editor/editor_console.h"
#include "editor/phone_database_access.h"
#include "editor/phone_list.h"
#include "editor/phone_number_entry.h"

namespace editor {

namespace {

using Outcome = PhoneNumberEntry::Outcome;

// The alert about a typed number: the number blinking in light cyan, the
// text in white, then the wait for a key.
void NumberAlert(host::Host& host, const std::string& number, const char* text) {
  SetColors(host, 139, 0);
  AlertBeep(host);
  Write(host, number);
  SetColors(host, 15, 0);
  Write(host, text);
  WaitForKey(host);
}

// One pass of the add action; false when the sysop left with Esc.
bool AddOneNumber(host::Host& host) {
  shared::PhoneDatabase database;
  OpenEditorDatabase(database);
  ShowPhoneList(host, database);
  SetColors(host, 14, 0);
  EndLine(host);
  Write(host, "Enter Phone Number To Add [ESC Quits]: ");
  const PhoneNumberEntry entry = ReadPhoneNumber(host);
  if (entry.outcome != Outcome::kNumber) {
    CloseEditorDatabase(database);
    return entry.outcome == Outcome::kStartAgain;
  }

  SetColors(host, 15, 0);
  host.Screen().ClearWindow();
  EndLine(host);
  Write(host, entry.number);
  EndLine(host);
  EndLine(host);
  Write(host, "Is This Correct [Y/n]? ");
  const uint8_t answer = ReadYesNo(host, false);
  host.Screen().Write(answer);
  if (answer == 'Y') {
    if (database.FindPhoneNumber(entry.number)) {
      NumberAlert(host, entry.number, " Already Exists In DataBase!");
    } else if (!database.StorePhoneNumber(entry.number)) {
      NumberAlert(host, entry.number, " Was Not Added, The DataBase Is Full!");
    }
  }
  CloseEditorDatabase(database);
  return true;
}

// One pass of the delete action; false when the sysop left with Esc.
bool DeleteOneNumber(host::Host& host) {
  shared::PhoneDatabase database;
  OpenEditorDatabase(database);
  ShowPhoneList(host, database);
  SetColors(host, 9, 0);
  EndLine(host);
  Write(host, "Enter Phone Number To Remove: ");
  SetColors(host, 15, 0);
  Write(host, "[Esc Quits]: ");
  const PhoneNumberEntry entry = ReadPhoneNumber(host);
  if (entry.outcome != Outcome::kNumber) {
    CloseEditorDatabase(database);
    return entry.outcome == Outcome::kStartAgain;
  }

  EndLine(host);
  EndLine(host);
  const std::optional<int16_t> found = database.FindPhoneNumber(entry.number);
  if (found) {
    AlertBeep(host);
    Write(host, "Are You Sure You Want To Clear " + entry.number + " [Y/n]?: ");
    if (ReadYesNo(host, true) == 'Y') database.ClearPhoneRecord(*found);
    CloseEditorDatabase(database);
    return true;
  }

  CloseEditorDatabase(database);
  EndLine(host);
  NumberAlert(host, entry.number, " Was Not Found");
  return true;
}

}  // namespace

void ViewPhoneNumbers(host::Host& host) {
  shared::PhoneDatabase database;
  OpenEditorDatabase(database);
  ShowPhoneList(host, database);
  CloseEditorDatabase(database);
  WaitForKey(host);
}

void AddPhoneNumbers(host::Host& host) {
  while (AddOneNumber(host)) {
  }
}

void DeletePhoneNumbers(host::Host& host) {
  while (DeleteOneNumber(host)) {
  }
}

}  // namespace editor
