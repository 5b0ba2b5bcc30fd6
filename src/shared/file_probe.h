#pragma once
// Whether a file can be opened, learnt by opening it and closing it again at
// once.

#include <string>

#include "host/file_system.h"

namespace shared {

// The DosError of opening the file in `mode` (kRead or kReadWrite).
host::DosError ProbeOpen(host::FileSystem& files, const std::string& dosPath, host::OpenMode mode);

inline bool OpensForReading(host::FileSystem& files, const std::string& dosPath) {
  return ProbeOpen(files, dosPath, host::OpenMode::kRead) == host::kDosOk;
}

}  // namespace shared
