/*
 * Asks the kernel about a bare descriptor or adjusts it, keeping no state between calls. A system
 * call that fails gives the plain negative answer (false, 0 or -1) or leaves the descriptor as it
 * was.
 */
#include "host/line_descriptor.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace host {

bool IsSocket(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

void SendWithoutDelayIfTcp(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return;
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM) return;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool PeerGone(int fd) {
  // Only POLLRDHUP has to be requested; poll reports the other three unasked. A closed descriptor
  // shows POLLNVAL and so counts as gone.
  pollfd probe = {fd, POLLRDHUP, 0};
  if (poll(&probe, 1, 0) < 0) return false;
  return (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

size_t BytesNotYetTaken(int fd) {
  int count = 0;
  // TIOCOUTQ is SIOCOUTQ on a socket; a pipe answers FIONREAD on either end.
  if (ioctl(fd, TIOCOUTQ, &count) == 0 || (!IsSocket(fd) && ioctl(fd, FIONREAD, &count) == 0))
    return count > 0 ? static_cast<size_t>(count) : 0;
  return 0;
}

int OpenNonBlockingCopy(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) return -1;
  // A dup would share its status flags with fd; opening the /proc link makes a separate open file.
  // Sockets cannot be opened this way, hence the type check.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

std::string DescribeError(const std::string& device, int errorNumber) {
  return device + ": " + std::strerror(errorNumber);
}

}  // namespace host
