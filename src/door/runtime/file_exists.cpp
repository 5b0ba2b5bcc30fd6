#include "door/runtime/door_start.h"
#include "host/files.h"

namespace door {

// Opening for reading and writing on purpose: a drop file that is read-only
// or held by another program counts as missing.
bool FileExists(const std::string& dosPath) {
  if (dosPath.empty()) return false;
  host::DosFile file;
  if (file.Open(dosPath, host::OpenMode::kReadWrite) != host::kDosOk) return false;
  file.Close();
  return true;
}

}  // namespace door
