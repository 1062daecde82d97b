// Texts for the system operator's reports. A report may name what came from a file or from
// the caller (a directory in IGM<n>.DAT, a player's name); written raw, such a text could
// move the operator's cursor, clear the screen or set the terminal's title. Here it is made
// safe to print.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime_error.h"

namespace cw {

// `text` with every byte that a terminal could take as control shown as \xNN: the control
// bytes 0-31 and 127, the C1 controls (U+0080-U+009F) and every byte that is not part of
// well-formed UTF-8 (code page 437 letters from a DOS file among them). Printable ASCII and
// well-formed UTF-8 characters stay as they are.
std::string EscapeForReport(std::string_view text);

// A failure as a report names it: what failed (quoted, with where it lies on this machine),
// the error and the system's reason, each escaped as above, for example
//   "C:\LORD\INFO.1" (/srv/bbs/LORD/INFO.1): File not found (error 53): No such file or directory
std::string FailureText(const RuntimeError& e);

// What failed, quoted, with where it lies on this machine: FailureText's first part ("" when
// the failure names nothing).
std::string FailurePlace(const RuntimeError& e);

// A failure as every program reports it, one shape for all:
//   <program>: <action> <FailureText>
// for example
//   cwsetup: cannot save "C:\LORD\IGM\IGM1.DAT" (/srv/bbs/LORD/IGM): Path not found (error 76): Not
//   a directory
// `action` says what could not be done ("cannot read the drop file"); every text from
// outside is escaped.
std::string FailureReport(std::string_view program, std::string_view action, const RuntimeError& e);

}  // namespace cw
