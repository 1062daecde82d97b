// The ways out of the door. Each ends the program by unwinding to main, which restores the
// terminal and exits with the status of its row.
#pragma once

namespace cw {

enum class ExitRow {
  kNormalReturn,        // the player went back to the host: status 0
  kInvalidCommandLine,  // status 1
  kStartUpFailure,      // a file of start-up could not be read: status 2
  kInactivity,          // no line completed within 5 minutes: status 3
  kCarrierLost,         // status 4
  kTimeLimit,           // status 5
  kRunTimeError,        // the error trap: status 6
  kInUse,               // another door holds the node or the player: status 7
};

struct ProgramEnd {
  ExitRow row;
  int errorNumber = 0;  // for kRunTimeError
};

constexpr int ExitStatus(ExitRow row) {
  switch (row) {
    case ExitRow::kNormalReturn:
      return 0;
    case ExitRow::kInvalidCommandLine:
      return 1;
    case ExitRow::kStartUpFailure:
      return 2;
    case ExitRow::kInactivity:
      return 3;
    case ExitRow::kCarrierLost:
      return 4;
    case ExitRow::kTimeLimit:
      return 5;
    case ExitRow::kRunTimeError:
      return 6;
    case ExitRow::kInUse:
      return 7;
  }
  return 6;
}

}  // namespace cw
