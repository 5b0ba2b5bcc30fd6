#pragma once
// The numbered list of every record of the phone database, a screenful at a
// time: records 1-9 on the first screen, ten on each later one.

#include "host/host.h"
#include "shared/phone_database.h"

namespace editor {

// The database is open. Nothing is written for a file of no records.
void ShowPhoneList(host::Host& host, shared::PhoneDatabase& database);

}  // namespace editor
