#pragma once
// The error numbers that file operations put into IOException.ErrorNumber.
// Callers compare against these names; the texts that explain them to the
// user live with the program's file helpers, not here.

#include <cerrno>
#include <cstdint>

namespace fw::FileErrors {

// The framework's own file error codes.
inline constexpr int32_t DestDoesNotExistError = 100;
inline constexpr int32_t FileNotFound = 101;
inline constexpr int32_t AccessDenied = 102;
inline constexpr int32_t NotEnoughMemory = 103;
inline constexpr int32_t FileInUse = 104;
inline constexpr int32_t InvalidName = 105;

// Result codes of the system's file manager that the framework passed on.
inline constexpr int32_t DirectoryFull = -33;
inline constexpr int32_t DiskFull = -34;
inline constexpr int32_t PermissionDenied = -5000;

// The error number for a failed POSIX call. Errors without a framework code
// keep their errno value, so a report still names the cause.
[[nodiscard]] inline int32_t FromErrno(int err) noexcept {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return FileNotFound;
    case EACCES:
    case EROFS:
      return AccessDenied;
    case EPERM:
      return PermissionDenied;
    case ENOMEM:
      return NotEnoughMemory;
    case EBUSY:
    case ETXTBSY:
      return FileInUse;
    case ENAMETOOLONG:
    case EINVAL:
      return InvalidName;
    case ENOSPC:
    case EDQUOT:
      return DiskFull;
    case EMLINK:
      return DirectoryFull;
    default:
      return static_cast<int32_t>(err);
  }
}

}  // namespace fw::FileErrors
