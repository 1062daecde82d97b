#include "platform/posix/lock_wait.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/posix/hang_up_signal.h"

namespace cw {

namespace {

// The monotonic clock as the kernel keeps it, asked without the C library, so that a tool
// that fakes the process's clocks (libfaketime freezing or speeding up time for a test)
// cannot stretch a real-time bound; and as the process sees it, which such a tool may speed
// up.
double RealSeconds() {
  timespec now{};
  ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double SeenSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Arms the real-time interval timer (the kernel's, not a faked one) to fire once after
// `seconds`.
void ArmTimer(double seconds) {
  itimerval timer{};
  const auto micros = static_cast<long long>(seconds * 1e6) + 1;
  timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
  ::syscall(SYS_setitimer, ITIMER_REAL, &timer, nullptr);
}

void OnAlarm(int) {}

}  // namespace

// Waits for a lock with F_OFD_SETLKW: the process sleeps in the kernel until the lock is
// free, a signal comes or the timer ends the wait, polling nothing. The wait lasts `seconds`
// of real time at most, or of the process's own clock when a test tool runs that faster (the
// earlier of the two); the timer is set again after every signal, so that none that came
// just before the wait began can leave it without an end. A hang-up ends it at once with
// ECANCELED.
int WaitForLock(int fd, struct flock& lock, double seconds) {
  struct sigaction alarm {};
  alarm.sa_handler = OnAlarm;  // no SA_RESTART: the signal ends the wait with EINTR
  sigemptyset(&alarm.sa_mask);
  struct sigaction previous {};
  if (::sigaction(SIGALRM, &alarm, &previous) != 0) return errno;
  const double realStart = RealSeconds();
  const double seenStart = SeenSeconds();
  int result = EINTR;
  while (result == EINTR) {
    if (gHangUpSignal != 0) {
      result = ECANCELED;
      break;
    }
    const double realElapsed = RealSeconds() - realStart;
    const double seenElapsed = SeenSeconds() - seenStart;
    if (realElapsed >= seconds || seenElapsed >= seconds) {
      result = ETIMEDOUT;
      break;
    }
    // The next look: when the real bound is due, or sooner when the process's clock runs
    // faster than the real one (its bound then comes first).
    double next = seconds - realElapsed;
    if (realElapsed > 0.01 && seenElapsed > realElapsed) {
      next = std::min(next, (seconds - seenElapsed) * realElapsed / seenElapsed);
    } else if (realElapsed <= 0.01) {
      next = std::min(next, 0.05);  // soon enough to see how fast the process's clock runs
    }
    ArmTimer(std::max(next, 0.001));
    result = ::fcntl(fd, F_OFD_SETLKW, &lock) == 0 ? 0 : errno;
  }
  const itimerval off{};
  ::syscall(SYS_setitimer, ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  return result;
}

}  // namespace cw
