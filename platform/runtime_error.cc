/*
 * Gives failures their numbers and words. ErrorNumberForErrno turns an errno value into an error
 * number, RuntimeError carries a number with its subject, and DescribeError words it. The what()
 * text is composed once, at construction, without the host path or the reason, which have
 * accessors of their own.
 */
#include "platform/runtime_error.h"

#include <cerrno>

namespace cw {

namespace {
std::string WhatText(int number, const std::string& subject) {
  std::string text(DescribeError(number));
  text += " (error " + std::to_string(number) + ")";
  if (!subject.empty()) text += ": " + subject;
  return text;
}
}  // namespace

// The base class is initialized before the members, so WhatText reads `subject` before it is moved
// from.
RuntimeError::RuntimeError(int number, std::string subject)
    : std::runtime_error(WhatText(number, subject)),
      number_(number),
      subject_(std::move(subject)) {}

RuntimeError::RuntimeError(int number, std::string subject, std::string hostPath,
                           std::string reason)
    : std::runtime_error(WhatText(number, subject)),
      number_(number),
      subject_(std::move(subject)),
      hostPath_(std::move(hostPath)),
      reason_(std::move(reason)) {}

// The views point at string literals and so stay valid throughout the run. An unlisted number gets
// the default text.
std::string_view DescribeError(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOutOfMemory:
      return "Out of memory";
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kInputPastEnd:
      return "Input past end of file";
    case kBadFileName:
      return "Bad file name";
    case kDeviceUnavailable:
      return "Device unavailable";
    case kPermissionDenied:
      return "Permission denied";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

int ErrorNumberForErrno(int err, bool lastComponent) {
  switch (err) {
    case ENOENT:
      // `lastComponent` matters for ENOENT alone: 53 when true, 76 when false. ENOTDIR gives 76
      // either way.
      return lastComponent ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENAMETOOLONG:
    case EILSEQ:
      return kBadFileName;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kPathFileAccessError;
  }
}

}  // namespace cw
