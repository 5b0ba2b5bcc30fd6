/*
 * Finds the text that names a port's line and opens the backend it calls for. LineSetting chooses
 * the text, and OpenLineBackend compares it with the known forms in turn; what fits none of them
 * is taken as a device path. Failures come back as a message inside OpenedLine. LineOfHandle
 * writes its answer in the same forms, so it can serve as `door32Line`.
 */
#include "host/line_backends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/line_connect.h"
#include "host/line_descriptor.h"
#include "host/line_device.h"
#include "host/line_stream.h"

namespace host {

namespace {

// The descriptor number after a "fd:" or "telnet:" prefix; -1 when the
// rest is not a plain decimal number.
int DescriptorNumber(const std::string& digits) {
  // Nine digits at most keep the sum below within an int: 999999999 fits, while ten digits could
  // overflow.
  if (digits.empty() || digits.size() > 9) return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

OpenedLine OpenInherited(const std::string& setting, size_t prefixLength, bool telnet,
                         std::function<void()> wake) {
  const int fd = DescriptorNumber(setting.substr(prefixLength));
  if (fd < 0) return setting + ": not a descriptor number";
  // F_GETFD changes nothing and fails on a number that is not open, so the error is reported
  // before a StreamLine takes the descriptor over.
  if (fcntl(fd, F_GETFD) < 0) return DescribeError(setting, errno);
  StreamLine::Options options;
  options.readFd = options.writeFd = fd;
  options.closeOnEnd = true;
  options.telnet = telnet;
  return std::make_unique<StreamLine>(options, std::move(wake));
}

bool StartsWith(const std::string& text, const char* prefix) {
  // With position 0, rfind tries a match at the start only and does not search the rest of the
  // text.
  return text.rfind(prefix, 0) == 0;
}

constexpr int kPorts = 4;

std::string LineVariable(int port) { return "TMARK_COM" + std::to_string(port); }

}  // namespace

std::string LineSetting(int port, const std::string& door32Line) {
  const std::string name = LineVariable(port);
  // A variable set to nothing counts as unset, so COM1 still falls back to `door32Line`.
  if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') return value;
  return port == 1 ? door32Line : std::string();
}

std::string LineOfHandle(int handle) {
  struct stat status {};
  if (handle < 0 || fstat(handle, &status) != 0) return {};
  if (S_ISSOCK(status.st_mode)) return "telnet:" + std::to_string(handle);
  if (isatty(handle)) return "stdio";
  return "fd:" + std::to_string(handle);
}

bool StdioIsALine(const std::string& door32Line) {
  // Asks LineSetting rather than `door32Line` itself, since a variable overrides it: with
  // TMARK_COM1 at "fd:5", a `door32Line` of "stdio" does not count.
  for (int port = 1; port <= kPorts; ++port)
    if (LineSetting(port, door32Line) == "stdio") return true;
  return false;
}

OpenedLine OpenLineBackend(int port, const std::string& door32Line, std::function<void()> wake) {
  const std::string setting = LineSetting(port, door32Line);
  if (setting.empty()) return "set " + LineVariable(port) + " to the caller's line";
  if (setting == "stdio") {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (fcntl(fd, F_GETFD) < 0) return DescribeError(setting, errno);
    }
    StreamLine::Options options;
    options.readFd = STDIN_FILENO;
    options.writeFd = STDOUT_FILENO;
    options.rawTerminals = true;
    return std::make_unique<StreamLine>(options, std::move(wake));
  }
  if (StartsWith(setting, "fd:")) return OpenInherited(setting, 3, false, std::move(wake));
  if (StartsWith(setting, "telnet:")) return OpenInherited(setting, 7, true, std::move(wake));
  if (StartsWith(setting, kConnectPrefix)) return OpenConnectLine(setting, std::move(wake));
  Result<std::unique_ptr<DeviceLine>, std::string> device = DeviceLine::Open(setting, std::move(wake));
  if (!device) return device.error();
  return std::move(*device);
}

}  // namespace host
