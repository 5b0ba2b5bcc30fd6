#pragma once
// Line input on the local console: typed characters are echoed on the
// screen, Backspace deletes, Enter ends the line (echoed as CR LF, so the
// cursor goes on to the next line); two-code keys are dropped. Typing beyond
// maxLength characters is ignored.

#include <cstddef>
#include <string>

#include "host/host.h"

namespace host {

std::string ReadConsoleLine(Host& host, size_t maxLength = 255);

}  // namespace host
