/*
 * Makes both ends of a TCP connection in one process and reads the caller's end up to a stopping
 * point. ConnectLoopback returns two open descriptors that its user must close, for which CloseEnd
 * serves; CallerReader does not close the one it is given. ReadOnce takes in one piece and then
 * decides whether the reader is done.
 */
#include "caller_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace bench {

Connection ConnectLoopback(bool noDelay) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so bind picks a free one; getsockname then writes it into address for the
  // connect below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no loopback listener");
  Connection connection;
  connection.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(connection.caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("no loopback connection");
  connection.door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (connection.door < 0) throw std::runtime_error("no loopback connection");
  // The BBS and the caller have talked before the door starts: a question
  // from the BBS and the caller's answer, each read by the other side. Only
  // then does the caller's end acknowledge as an interactive connection.
  const char question[] = "\x1b[6n", answer[] = "\x1b[1;1R";
  char got[16];
  if (write(connection.door, question, sizeof question - 1) != sizeof question - 1 ||
      read(connection.caller, got, sizeof got) != sizeof question - 1 ||
      write(connection.caller, answer, sizeof answer - 1) != sizeof answer - 1 ||
      read(connection.door, got, sizeof got) != sizeof answer - 1)
    throw std::runtime_error("the loopback connection does not talk");
  if (noDelay) {
    const int on = 1;
    setsockopt(connection.door, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return connection;
}

void CloseEnd(int& fd) {
  // The -1 makes a second call on the same variable harmless.
  if (fd >= 0) close(fd);
  fd = -1;
}

void CallerReader::ReadOnce() {
  // All readers share this buffer, so calls must not overlap in different threads.
  static std::vector<char> buffer(1 << 20);
  const ssize_t got = read(fd_, buffer.data(), buffer.size());
  if (got < 0 && errno == EINTR) return;
  if (got <= 0) {
    done_ = true;  // the end of the stream, or the line failed
    return;
  }
  const size_t size = static_cast<size_t>(got);
  received_ += size;
  if (keep_) keep_->append(buffer.data(), size);
  if (ending_.empty()) {
    // Without a count, reading goes on to the end of the stream.
    done_ = count_ && received_ >= count_;
    return;
  }
  const size_t take = std::min(size, ending_.size());
  // Keeping the last bytes finds an ending split over two reads: for "PQRS", reads of "xPQ" and
  // "RS" give "xPQRS", trimmed to "PQRS". Bytes behind the ending in the same read prevent the
  // match.
  tail_.append(buffer.data() + size - take, take);
  if (tail_.size() > ending_.size()) tail_.erase(0, tail_.size() - ending_.size());
  done_ = tail_ == ending_;
}

}  // namespace bench
