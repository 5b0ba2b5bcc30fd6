/*
 * Turns a connect setting into an open line: the part after the prefix is split into host and
 * port, the name is resolved, and the addresses found are tried in turn until one connects. That
 * descriptor then serves as both ends of a StreamLine. Failures come back as text beginning with
 * the setting. All of it happens on the caller's thread, so the call blocks while it resolves and
 * connects.
 */
#include "host/line_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "host/line_descriptor.h"
#include "host/line_stream.h"

namespace host {

namespace {

// A BBS on the same machine answers at once; one far away or gone gets
// this long before the door gives up.
constexpr int kConnectLimitMilliseconds = 10000;

struct Address {
  std::string host;
  std::string port;
};

// "HOST:PORT" or "[IPV6]:PORT"; nothing when either part is missing.
std::optional<Address> SplitAddress(const std::string& text) {
  // The last colon parts host from port, so a bare "::1:23" gives "::1" and "23"; in "[::1]:23"
  // the closing bracket at index 4 leads to the same two parts.
  std::string host, port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty() || port.empty()) return std::nullopt;
  return Address{host, port};
}

// Connects one candidate address within the limit; the descriptor (blocking
// again, close-on-exec) or -1 with errno set.
int ConnectWithin(const addrinfo& candidate, int limitMilliseconds) {
  // Non-blocking, so that connect returns EINPROGRESS and the poll below sets the limit instead of
  // the kernel's own timeout.
  const int fd = socket(candidate.ai_family, candidate.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                        candidate.ai_protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (connect(fd, candidate.ai_addr, candidate.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd wait = {fd, POLLOUT, 0};
      int ready;
      while ((ready = poll(&wait, 1, limitMilliseconds)) < 0 && errno == EINTR) {
      }
      // Writable only means that the attempt is over; SO_ERROR holds its outcome, 0 for connected.
      socklen_t length = sizeof error;
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    // close may change errno, so the reason is put back after it.
    close(fd);
    errno = error;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Keys and screens are small writes the caller waits for.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

OpenedLine OpenConnectLine(const std::string& setting, std::function<void()> wake) {
  // The prefix's sizeof counts the ending zero, so 9 - 1 = 8 characters are skipped; a shorter
  // setting would make substr throw.
  const std::optional<Address> address = SplitAddress(setting.substr(sizeof kConnectPrefix - 1));
  if (!address) return setting + ": not HOST:PORT";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* candidates = nullptr;
  if (const int status = getaddrinfo(address->host.c_str(), address->port.c_str(), &hints,
                                     &candidates))
    return setting + ": " + gai_strerror(status);
  int fd = -1;
  int lastError = ECONNREFUSED;
  // The limit holds for each address: two that never answer take 20 seconds.
  for (const addrinfo* candidate = candidates; candidate && fd < 0;
       candidate = candidate->ai_next) {
    fd = ConnectWithin(*candidate, kConnectLimitMilliseconds);
    if (fd < 0) lastError = errno;
  }
  freeaddrinfo(candidates);
  if (fd < 0) return DescribeError(setting, lastError);
  StreamLine::Options options;
  options.readFd = options.writeFd = fd;
  options.closeOnEnd = true;
  return std::make_unique<StreamLine>(options, std::move(wake));
}

}  // namespace host
