#pragma once
// The main menu's three actions on "PHONE.DAT": V lists it, A adds numbers
// and D deletes them until Esc. Every pass opens the database and closes it
// again, so it is never open while the menu is shown.

#include "host/host.h"

namespace editor {

void ViewPhoneNumbers(host::Host& host);
void AddPhoneNumbers(host::Host& host);
void DeletePhoneNumbers(host::Host& host);

}  // namespace editor
