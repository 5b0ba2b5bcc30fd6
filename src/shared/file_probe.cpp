/*
 * Returns the error of a failed open, otherwise whatever closing the file reports.
 */
#include "shared/file_probe.h"

namespace shared {

host::DosError ProbeOpen(host::FileSystem& files, const std::string& dosPath, host::OpenMode mode) {
  host::Result<std::unique_ptr<host::File>> file = files.Open(dosPath, mode);
  if (!file) return file.error();
  return (*file)->Close();
}

}  // namespace shared
