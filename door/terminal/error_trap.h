// The error trap: once start-up has read its files, every run-time failure ends here. It
// tells the caller and the system operator, appends a line to DOOR.ERR in the current
// directory, and ends the program with DTR raised.
#pragma once

#include <string>

#include "door/terminal/terminal.h"

namespace cw {

// The log of trapped failures, in the current directory.
inline constexpr char kErrorLogName[] = "DOOR.ERR";

// The message of the five failures that have one; "" for any other number.
std::string ErrorMessage(int number);

// The DOOR.ERR line (without its line end) for a failure now.
std::string ErrorLogLine(Terminal& t, int number);

// Handles a failure and ends the program; never returns. Notes in ErrorLogged (or
// ErrorLogFailure) whether the DOOR.ERR line was written.
[[noreturn]] void ErrorTrap(Terminal& t, int number);

}  // namespace cw
