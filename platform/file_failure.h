// Failures of the file layer as RuntimeErrors that carry what a report needs: the error
// number of the condition, the DOS path, the Linux path it stands for and the system's own
// words for what went wrong.
#pragma once

#include <string>

namespace cw {

// The system's description of an errno value ("No space left on device").
std::string SystemReason(int err);

// The errno value `err` met on the file `subject` (a DOS path) at `hostPath`.
// `lastComponent` tells whether ENOENT concerns the file itself or a directory on the way.
[[noreturn]] void ThrowSystemError(int err, const std::string& subject, const std::string& hostPath,
                                   bool lastComponent = true);

// ThrowSystemError for `err` unless it is 0.
void CheckStatus(int err, const std::string& subject, const std::string& hostPath);

// Failure number `number` on `subject` at `hostPath`, told in `reason`.
[[noreturn]] void ThrowFileError(int number, const std::string& subject,
                                 const std::string& hostPath, std::string reason);

}  // namespace cw
