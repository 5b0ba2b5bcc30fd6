#pragma once
// What the line backends ask of a descriptor: what kind it is, whether its
// far end has gone, how much the kernel still holds for the far end, and a
// copy to write to without blocking.

#include <cstddef>
#include <string>

namespace host {

bool IsSocket(int fd);

// A TCP socket sends each write at once instead of holding a short one back
// for the acknowledgement of the last (a prompt after a long display file
// would arrive late). Other descriptors are left alone.
void SendWithoutDelayIfTcp(int fd);

// True when the far end of the descriptor has gone (closed, shut down its
// sending side, hung up), asked without waiting: a carrier test must not
// depend on how soon the line's thread has run.
bool PeerGone(int fd);

// Bytes written to the descriptor that the far end has not taken yet (a
// socket's send queue, a terminal's output queue, what a pipe holds); 0 when
// the descriptor cannot tell.
size_t BytesNotYetTaken(int fd);

// A new descriptor for writing to the same terminal or pipe as `fd`,
// without blocking, or -1. Setting O_NONBLOCK on `fd` itself would change
// the descriptor the BBS shares with the door.
int OpenNonBlockingCopy(int fd);

// The errno text for a failed open: "<device>: <reason>".
std::string DescribeError(const std::string& device, int errorNumber);

}  // namespace host
