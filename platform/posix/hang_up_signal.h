// SIGHUP while the caller's line is open: the caller hung up. Set by the signal handler;
// every wait of the program (for the caller, the modem lines or another program's lock)
// ends when it is set, and the door then sees carrier loss.
#pragma once

#include <csignal>

namespace cw {

inline volatile sig_atomic_t gHangUpSignal = 0;

}  // namespace cw
