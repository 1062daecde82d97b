/*
 * Every failure thrown here ends in one RuntimeError constructor call, whose number is either
 * derived from an errno value or given outright by the caller.
 */
#include "platform/file_failure.h"

#include <cstring>

#include "platform/runtime_error.h"

namespace cw {

std::string SystemReason(int err) {
  return std::strerror(err);
}

void ThrowSystemError(int err, const std::string& subject, const std::string& hostPath,
                      bool lastComponent) {
  throw RuntimeError(ErrorNumberForErrno(err, lastComponent), subject, hostPath, SystemReason(err));
}

void CheckStatus(int err, const std::string& subject, const std::string& hostPath) {
  // lastComponent keeps its default of true, so ENOENT counts as the file itself missing.
  if (err != 0) ThrowSystemError(err, subject, hostPath);
}

void ThrowFileError(int number, const std::string& subject, const std::string& hostPath,
                    std::string reason) {
  throw RuntimeError(number, subject, hostPath, std::move(reason));
}

}  // namespace cw
