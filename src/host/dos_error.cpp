/*
 * Turns a POSIX errno into an MS-DOS error number, several causes sharing one code where DOS is
 * coarser.
 */
#include "host/dos_error.h"

#include <cerrno>

namespace host {

DosError DosErrorFromErrno(int errnoValue, bool writing) {
  switch (errnoValue) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case EEXIST:
      return kDosFileExists;
    default:
      // EIO, for one, has no case above, so it gives 101 when writing and 100 otherwise.
      return writing ? kDosWriteError : kDosReadError;
  }
}

}  // namespace host
