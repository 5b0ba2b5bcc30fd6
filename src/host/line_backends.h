#pragma once
// The line backends behind COM1-COM4. TMARK_COMn names the line of COMn:
// a device path, "stdio", "fd:N", "telnet:N" or "connect:HOST:PORT".

#include <functional>
#include <memory>
#include <string>

#include "host/serial_line.h"

namespace host {

// What TMARK_COMn says for port 1-4; unset, for COM1 the line a DOOR32.SYS
// names (`door32Line`, empty when there is none), else empty: no line at
// all. The door never opens a serial device it was not told to (on many
// servers /dev/ttyS0 is the machine's own console).
std::string LineSetting(int port, const std::string& door32Line);

// The line setting for a descriptor a BBS handed over: "telnet:N" for a
// socket, "stdio" for a terminal, "fd:N" for any other open descriptor;
// empty for a number that names no open descriptor.
std::string LineOfHandle(int handle);

// True when the setting of some port 1-4 is "stdio": standard input and
// output are then the caller's line and never the sysop's console.
bool StdioIsALine(const std::string& door32Line);

// Opens the line of COMn (LineSetting). `wake` is called (from the receiver
// thread) after received bytes were delivered.
OpenedLine OpenLineBackend(int port, const std::string& door32Line, std::function<void()> wake);

}  // namespace host
