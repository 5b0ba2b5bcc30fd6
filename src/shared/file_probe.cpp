#include "shared/file_probe.h"

namespace shared {

int ProbeOpen(const std::string& dosPath, host::OpenMode mode) {
  host::DosFile file;
  const int status = file.Open(dosPath, mode);
  if (status == host::kDosOk) file.Close();
  return status;
}

}  // namespace shared
