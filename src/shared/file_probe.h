#pragma once
// Whether a file can be opened, learnt by opening it and closing it again at
// once.

#include <string>

#include "host/files.h"

namespace shared {

// The DosError of opening the file in `mode` (kRead or kReadWrite).
int ProbeOpen(const std::string& dosPath, host::OpenMode mode);

inline bool OpensForReading(const std::string& dosPath) {
  return ProbeOpen(dosPath, host::OpenMode::kRead) == host::kDosOk;
}

}  // namespace shared
