// cwhost start: what a native host game does when a caller on a node picks a module from its
// menu of other places. It reads the module list, takes the module's command line with the
// node number in place of every "*", runs the program that line names (a DOS path resolved
// as the door resolves it; a CWRIGHT1.EXE that is not there is the cwright1 installed beside
// cwhost) on the caller's line as it is, waits, and reports the program's exit status and
// what changed in the caller's record and in the node's drop file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "platform/reporter.h"

namespace cw {

struct StartOptions {
  int16_t node = 1;
  int module = 0;  // the entry of the module list, from 1; 0 for the Charmwright entry
  std::string hostDir = "C:\\LORD\\";
};

// The status cwhost start ends with when it could not run the module at all (the module
// list unreadable, no such entry); 126 and 127 are a program that cannot run or is missing.
// Every other status is the module's own.
constexpr int kStartFailed = 125;

// What the door's exit status tells the host that started it, as its ways out number them;
// "" for a status the door does not end with.
std::string DoorOutcome(int status);

// Runs the module; returns the status to end with: the module's exit status (128 + N when
// signal N ended it), or kStartFailed, 126 or 127 with the reason in the report. The report
// goes to standard output unless that is a caller's line (see posix_reporter.h).
int StartModule(PosixFileSystem& files, const StartOptions& options, Reporter& report);

}  // namespace cw
