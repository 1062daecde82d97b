// Run-time failures, numbered as the classic BASIC run-time errors that the door's error
// trap and DOOR.ERR report. Every failure of the platform layer travels as one RuntimeError.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cw {

// The numbers the door and the installer can meet.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,  // an argument outside what a text or screen operation takes
  kOutOfMemory = 7,
  kFileNotFound = 53,
  kDeviceIoError = 57,  // the serial line failed during reading or writing
  kDiskFull = 61,
  kInputPastEnd = 62,  // reading past the end of a text file
  kBadFileName = 64,
  kDeviceUnavailable = 68,  // a serial device that cannot be opened
  kPermissionDenied = 70,
  kPathFileAccessError = 75,  // any other file access failure
  kPathNotFound = 76,
};

class RuntimeError : public std::runtime_error {
 public:
  // `subject` names what failed (a file or device), for reports; it may be empty.
  RuntimeError(int number, std::string subject);
  // The same, with where the subject lies on this machine (a DOS path resolves to a Linux
  // path) and the system's own words for what went wrong ("No space left on device"); either
  // may be empty.
  RuntimeError(int number, std::string subject, std::string hostPath, std::string reason);

  int number() const { return number_; }
  const std::string& subject() const { return subject_; }
  const std::string& hostPath() const { return hostPath_; }
  const std::string& reason() const { return reason_; }

 private:
  int number_;
  std::string subject_;
  std::string hostPath_;
  std::string reason_;
};

// The classic short description of an error number ("File not found"), for plain reports.
std::string_view DescribeError(int number);

// Maps an errno value met while opening or using a file to its error number.
// `lastComponent` tells whether ENOENT/ENOTDIR concern the file itself (53) or a directory
// on the way to it (76).
int ErrorNumberForErrno(int err, bool lastComponent);

}  // namespace cw
