// One run of the door: the start-up sequence (command line, the three reads, the error
// trap, the port, the time limit) and the adventure, until a way out ends it.
#pragma once

#include <string>
#include <string_view>

#include "door/hostdata/visit_locks.h"
#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace cw {

struct DoorOutcome {
  int status = 0;      // the process's exit status
  std::string report;  // for standard error once the terminal is handed back; may be empty
};

// The platform seams the door works through (it sounds no tone).
struct DoorSeams {
  Clock& clock;
  Console& console;
  CallerLine& line;
  FileSystem& files;
};

// Runs the door for `commandLine` (as JoinArguments makes it) on `seams`. Every way out ends
// here, as an outcome; nothing is left to the caller but reporting it. The node and the
// player stay held in `locks` after the return, until the caller drops them: the program
// takes down what the node's holder alone may (its watch) first.
DoorOutcome RunDoor(const DoorSeams& seams, std::string_view commandLine, VisitLocks& locks);
// The same, the locks given back on the return.
DoorOutcome RunDoor(const DoorSeams& seams, std::string_view commandLine);

}  // namespace cw
