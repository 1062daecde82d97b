// cwright1's exit statuses, one for each way out: the one list its --help, its manual page
// and the README tell.
#pragma once

#include "platform/exit_status.h"

namespace cw {

// The statuses are text because the last row is a rule and not a number: SIGINT, signal 2, ends
// with 130 and SIGTERM, signal 15, with 143. SIGHUP falls under two rows, 4 with a line open and
// 129 in local mode. Status 4 alone does not tell whether the visit was saved, since an ending
// that saves does so before it goes back to the host, and the caller may hang up during the pause
// there. Adjacent literals are joined as they stand, so a piece that continues must keep its space
// at the end.
inline constexpr ExitStatusRow kDoorExitStatuses[] = {
    {"0", "the caller went back to the host (\"Entering the 'Other Places' Square\")"},
    {"1",
     "invalid command line (also a node number of three digits), or a --help or --version text "
     "that cannot be written"},
    {"2",
     "a start-up file could not be read (the lock file included: it cannot be opened or made), "
     "or the drop file's record is beyond the end of PLAYER.DAT or beyond record 32767: a "
     "report names the file (and the record); nothing is sent to the caller"},
    {"3", "no line completed within 5 minutes (\"No input in 5 minutes!  Returning to BBS.\")"},
    {"4",
     "carrier lost (\"Carrier Dropped - Returning to \" on the local screen): the caller hung "
     "up, SIGHUP with a line open, output that made no progress for 60 seconds, or CTS held "
     "down for 60 seconds; nothing is saved, unless the visit had saved already: a hang-up "
     "after the last <More> of a visit that saves, while the door shows \"Entering the 'Other "
     "Places' Square\" and pauses 2 seconds, ends here with the visit saved"},
    {"5", "time limit (\"TIME LIMIT EXCEEDED!\")"},
    {"6",
     "run-time error: the error trap tells the caller and appends a line to DOOR.ERR "
     "(\"Charmwright ERROR <n> at line 10 on <date> at <time>\", or \" ERROR <n> at line 0 on "
     "<date> at <time>\" without the product name for a failure before the title screen, such "
     "as a line that cannot be opened, error 68)"},
    {"7",
     "in use: another door holds the node, or the player on another node; a report names "
     "which; nothing is sent to the caller"},
    {"128+N",
     "ended by signal N (SIGTERM, SIGINT; SIGHUP in local mode): the terminals it was lent get "
     "their settings back first, the device's lock file is removed"},
};

}  // namespace cw
