#include "editor/phone_screens.h"

#include <string>

#include "editor/editor_console.h"
#include "editor/phone_database_access.h"
#include "editor/phone_list.h"
#include "editor/phone_number_entry.h"
#include "shared/phone_number_form.h"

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
  shared::PhoneDatabase database = OpenEditorDatabase(host);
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
  const uint8_t answer = ReadYesNo(host);
  host.Screen().Write(answer);
  // The store looks again under the lock: another editor may have added
  // the number since the list was drawn.
  if (answer == 'Y') {
    const std::optional<shared::PhoneWrite> stored =
        CheckedUnlessLeft(database.StorePhoneNumber(shared::PhoneRecordForm(entry.number)));
    if (!stored) {
      CloseEditorDatabase(database);  // the sysop left the wait: back to the menu
      return false;
    }
    switch (*stored) {
      case shared::PhoneWrite::kWritten:
        break;
      case shared::PhoneWrite::kAlreadyThere:
        NumberAlert(host, entry.number, " Already Exists In DataBase!");
        break;
      case shared::PhoneWrite::kNoRoom:
        NumberAlert(host, entry.number, " Was Not Added, The DataBase Is Full!");
        break;
    }
  }
  CloseEditorDatabase(database);
  return true;
}

// One pass of the delete action; false when the sysop left with Esc.
bool DeleteOneNumber(host::Host& host) {
  shared::PhoneDatabase database = OpenEditorDatabase(host);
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
  // The form the door stores and looks up (a typed number always fits).
  const std::string stored = shared::PhoneRecordForm(entry.number);
  bool found = Checked(database.FindPhoneNumber(stored)).has_value();
  if (found) {
    AlertBeep(host);
    Write(host, "Are You Sure You Want To Clear " + entry.number + " [Y/n]?: ");
    // The clear looks again under the lock: another editor may have
    // cleared the number, and put another in its slot, while this one
    // waited for the answer.
    if (ReadYesNo(host) == 'Y') {
      const std::optional<bool> cleared = CheckedUnlessLeft(database.ClearPhoneNumber(stored));
      if (!cleared) {
        CloseEditorDatabase(database);  // the sysop left the wait: back to the menu
        return false;
      }
      found = *cleared;
    }
  }
  CloseEditorDatabase(database);
  if (found) return true;

  EndLine(host);
  NumberAlert(host, entry.number, " Was Not Found");
  return true;
}

}  // namespace

void ViewPhoneNumbers(host::Host& host) {
  shared::PhoneDatabase database = OpenEditorDatabase(host);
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
