// cwhost watch: the system operator's view of a running node, as the door's own local screen
// would show it, whatever the caller's line, with the keys typed there the door's local
// keyboard. It connects to the door's watch socket (watch_protocol.h); Ctrl-] leaves the watch
// and changes nothing in the door.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "platform/reporter.h"

namespace cw {

struct WatchOptions {
  int16_t node = 1;
  std::string hostDir = "C:\\LORD\\";
};

// Watches until the visit ends (0, after one line on `said` saying how), the operator leaves
// (0), a signal ends the watch (128 + the signal; 129 when the terminal hangs up without one),
// or there is nothing to watch or the door went away without an end (1, saying why on
// `errors`). A watch the door let go for falling behind attaches to the same door again.
int WatchNode(PosixFileSystem& files, const WatchOptions& options, Reporter& said,
              Reporter& errors);

}  // namespace cw
