#include "door/runtime/file_exists.h"

#include "shared/file_probe.h"

namespace door {

// Opening for reading and writing on purpose: a drop file that is read-only
// or held by another program counts as missing.
bool FileExists(host::FileSystem& files, const std::string& dosPath) {
  return !dosPath.empty() &&
         shared::ProbeOpen(files, dosPath, host::OpenMode::kReadWrite) == host::kDosOk;
}

}  // namespace door
