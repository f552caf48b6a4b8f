// OsError: the text, kind and one-line description of an errno code.
#include "dla/file/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace dla::file {

// A code the system does not know still yields a message, so callers need no check of their own.
std::string OsError::text() const {
  char buffer[256];
  // GNU strerror_r: returns the message, which may or may not live in buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  // The conversion to std::string copies the message before `buffer` goes out of scope.
  return message;
}

// The views point at string literals, so they stay valid after the OsError is gone. Codes not
// listed, 0 among them, fall to "Uncategorized", while EIO is named "Other".
std::string_view OsError::kind() const {
  switch (code) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EEXIST:
      return "AlreadyExists";
    case EISDIR:
      return "IsADirectory";
    case ENOTDIR:
      return "NotADirectory";
    case ENOSPC:
      return "StorageFull";
    case EROFS:
      return "ReadOnlyFilesystem";
    case EDQUOT:
      return "FilesystemQuotaExceeded";
    case EFBIG:
      return "FileTooLarge";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    case ENOMEM:
      return "OutOfMemory";
    case EPIPE:
      return "BrokenPipe";
    case ELOOP:
      return "FilesystemLoop";
    case EBUSY:
      return "ResourceBusy";
    case ETXTBSY:
      return "ExecutableFileBusy";
    case EIO:
      return "Other";
    default:
      return "Uncategorized";
  }
}

std::string OsError::describe() const {
  return text() + " (os error " + std::to_string(code) + ", kind " + std::string(kind()) + ")";
}

// Call it straight after the failing call: a later library call, even a cleanup, may overwrite
// errno.
OsError OsError::last() {
  return OsError{errno};
}

}  // namespace dla::file
