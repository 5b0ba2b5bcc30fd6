#pragma once
// "connect:HOST:PORT": the door connects out to a port the BBS listens on
// for it (ENiGMA's socket mode, WWIV's listen mode). Raw bytes both ways,
// as on "fd:N"; the carrier is there until the BBS closes the connection.

#include <functional>
#include <memory>
#include <string>

#include "host/serial_line.h"

namespace host {

inline constexpr char kConnectPrefix[] = "connect:";

// The setting's "HOST:PORT" (HOST may be a name, an IPv4 address or an
// IPv6 address in brackets) connected, or the setting and why it could not
// be connected.
OpenedLine OpenConnectLine(const std::string& setting, std::function<void()> wake);

}  // namespace host
