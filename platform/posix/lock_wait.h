// Waiting for a lock of fcntl()'s open-file-description kind, bounded in real time: the
// file layer's waits for another program's lock on a host file.
#pragma once

#include <fcntl.h>

namespace cw {

// Waits for `lock` on `fd` with F_OFD_SETLKW: the process sleeps in the kernel until the lock
// is free, a signal comes or the timer ends the wait, polling nothing. The wait lasts
// `seconds` of real time at most, or of the process's own clock when a test tool runs that
// faster (the earlier of the two). 0 when the lock is held; ETIMEDOUT at the bound;
// ECANCELED at once when the caller hangs up (SIGHUP); another errno value for a failure.
int WaitForLock(int fd, struct flock& lock, double seconds);

}  // namespace cw
