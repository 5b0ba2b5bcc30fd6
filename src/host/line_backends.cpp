#include "host/line_backends.h"

#include <cstdlib>

namespace host {

std::string LineSetting(int port) {
  const std::string name = "TMARK_COM" + std::to_string(port);
  if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool StdioIsALine() {
  for (int port = 1; port <= 4; ++port)
    if (LineSetting(port) == "stdio") return true;
  return false;
}

std::unique_ptr<SerialLine> OpenLineBackend(int port, std::function<void()>, std::string* reason) {
  if (reason) *reason = LineSetting(port) + ": line backends are not built yet";
  return nullptr;
}

}  // namespace host
