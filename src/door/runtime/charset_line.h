#pragma once
// The caller's line as the charset option (--charset) wants it: the line
// backend as it is, or wrapped in the translation to and from UTF-8.

#include <memory>

#include "host/serial_line.h"

namespace door {

struct DoorContext;

// Called as the port opens: the line as it is for cp437; wrapped in the
// UTF-8 translation for utf-8 (translating at once) and for auto
// (translating once the probe has found a UTF-8 terminal, charset_probe.h).
std::unique_ptr<host::SerialLine> LineForCallerCharset(DoorContext& door,
                                                        std::unique_ptr<host::SerialLine> line);

}  // namespace door
