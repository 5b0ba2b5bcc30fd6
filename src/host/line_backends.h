#pragma once
// The line backends behind COM1-COM4. TMARK_COMn names the line of COMn:
// a device path (default /dev/ttyS{n-1}), "stdio", "fd:N" or "telnet:N".

#include <functional>
#include <memory>
#include <string>

#include "host/serial_line.h"

namespace host {

// What TMARK_COMn (or its default) says for port 1-4.
std::string LineSetting(int port);

// True when the setting of some port 1-4 is "stdio": standard input and
// output are then the caller's line and never the sysop's console.
bool StdioIsALine();

// Opens the line of COMn. `wake` is called (from the receiver thread) after
// received bytes were delivered.
OpenedLine OpenLineBackend(int port, std::function<void()> wake);

}  // namespace host
