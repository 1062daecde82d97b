// cwhost's exit statuses: the one list its --help, its manual page and the README tell.
#pragma once

#include "platform/exit_status.h"

namespace cw {

// Pairs each exit status, as text, with what it means for the subcommands that can return it. The
// status is a string because some rows stand for a range: "128+S" covers a watch ended by signal
// 15 as 143, and "N" is the module's own status, which StartModule hands back unchanged. The
// wording is not derived from the code that returns the statuses, so a changed return value or
// command-line limit in StartModule must be repeated here by hand.
inline constexpr ExitStatusRow kHostExitStatuses[] = {
    {"0",
     "create, show and link-program: done; watch: the visit ended (the line before says how), "
     "or Ctrl-] left the watch"},
    {"1",
     "create, show and link-program: a file could not be read or written; watch: nothing to "
     "watch (no door on the node, one this user may not watch, or four watchers there already), "
     "or the door went away without saying how its visit ended"},
    {"2",
     "create, show, link-program and watch: a command line or description that cannot be used "
     "(a text with a character code page 437 does not have among them)"},
    {"N",
     "start: the module's own exit status N, once it ran (for the door, those of cwright1: 0 "
     "the caller went back to the host, 4 carrier lost, and so on)"},
    {"125",
     "start: it could not start the module (no 3RDPARTY.DAT, no such entry, a command line it "
     "cannot use or longer than 4096 bytes), or start's own command line cannot be used"},
    {"126",
     "start: the program cannot run (not executable, or not a Linux program, such as the DOS "
     "CWRIGHT1.EXE)"},
    {"127", "start: the program is missing"},
    {"128+S",
     "watch: signal S ended the watch (129 also when its terminal hung up without sending one)"},
};

}  // namespace cw
