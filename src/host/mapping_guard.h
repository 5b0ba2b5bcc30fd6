#pragma once
// Reading a file in place, through a mapping of it: if another program cuts
// the file short meanwhile, touching a page past its new end raises SIGBUS.
// Inside a guarded read that fault ends the read instead of the program.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace host {

// Runs look(mapping, size) and returns true when it ran to its end; false
// when it touched a page of the mapping (its first `mappedLength` bytes)
// that the file no longer has. `look` stops where it was then, so it must
// hold nothing that needs releasing, and what it found must be dropped. A
// bus error anywhere else goes to whatever handled bus errors before, as if
// there were no guard.
bool RunGuardingMapping(const uint8_t* mapping, size_t mappedLength, size_t size,
                        const std::function<void(const uint8_t*, size_t)>& look);

}  // namespace host
