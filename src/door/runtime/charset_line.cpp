/*
 * Puts a UTF-8 translation around the caller's line unless the charset is cp437, and records it in
 * the port state for the later probe.
 */
#include "door/runtime/charset_line.h"

#include "door/runtime/door_context.h"
#include "host/line_utf8.h"

namespace door {

std::unique_ptr<host::SerialLine> LineForCallerCharset(DoorContext& door,
                                                        std::unique_ptr<host::SerialLine> line) {
  const CallerCharset charset = door.options.charset;
  if (charset == CallerCharset::kCp437) return line;
  auto utf8 = std::make_unique<host::Utf8Line>(std::move(line), charset == CallerCharset::kUtf8);
  // The plain pointer is taken before ownership leaves with the return value.
  door.port.utf8 = utf8.get();
  return utf8;
}

}  // namespace door
