/*
 * Keeps a process-wide record of what must be undone when a signal ends the program, and undoes it
 * from the signal handler. The Note functions fill the record during normal running;
 * OnEndingSignal reads it, restores the terminals, removes the lock file, tells the watchers and
 * then dies of the same signal. Since a signal can arrive between two statements, data guarded by
 * a flag or count is changed only while that guard is zero. Resizes take a separate path: a
 * handler sets a flag that TakeResize collects.
 */
#include "platform/posix/ending_signals.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/hang_up_signal.h"

namespace cw {

namespace {

// Fixed-size arrays, so the handler needs no allocation and touches no std::string that may be
// half changed.
struct Restore {
  volatile sig_atomic_t consoleDrawn = 0;
  char bytes[64];
  size_t length = 0;
  volatile sig_atomic_t keyboardSaved = 0;
  termios keyboard;
  volatile sig_atomic_t lineOpen = 0;
  volatile sig_atomic_t lineSaved = 0;  // a terminal lent as the caller's line
  int lineFd = -1;
  termios line;
  volatile sig_atomic_t lockHeld = 0;  // the serial device's lock file, removed at the end
  char lockPath[256];
  int exclusiveFd = -1;  // a device opened exclusively, released at the end
  volatile sig_atomic_t resized = 0;
  int watchers[kMostNotedWatchers];
  volatile sig_atomic_t watcherCount = 0;
};
Restore gRestore;
bool gInstalled = false;

// The signal raised at the end stays blocked until this handler returns; the default action then
// ends the process, so its parent sees death by that signal.
void OnEndingSignal(int sig) {
  if (sig == SIGHUP && gRestore.lineOpen) {
    // The caller hung up: the door ends through its carrier-lost way out, which the waits
    // and the carrier check see.
    gHangUpSignal = 1;
    return;
  }
  if (gRestore.consoleDrawn) WriteAllTo(STDOUT_FILENO, gRestore.bytes, gRestore.length);
  if (gRestore.keyboardSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.keyboard);
  if (gRestore.lineSaved) ::tcsetattr(gRestore.lineFd, TCSANOW, &gRestore.line);
  if (gRestore.lockHeld) ::unlink(gRestore.lockPath);
  if (gRestore.exclusiveFd >= 0) ::ioctl(gRestore.exclusiveFd, TIOCNXCL);
  // The watch's end message: 'E', a length of one, the status.
  const char end[6] = {'E', 1, 0, 0, 0, static_cast<char>(128 + sig)};
  // SIGTERM (15) is sent as status 143. MSG_DONTWAIT keeps a watcher with a full buffer from
  // delaying the exit.
  for (sig_atomic_t i = 0; i < gRestore.watcherCount; ++i) {
    (void)!::send(gRestore.watchers[i], end, sizeof end, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnResize(int) {
  gRestore.resized = 1;
}

}  // namespace

void WriteAllTo(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A full non-blocking descriptor is waited for without a time limit.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void InstallEndingSignals() {
  if (gInstalled) return;
  gInstalled = true;
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnEndingSignal;  // no SA_RESTART: a blocked wait sees EINTR
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &action, nullptr);
}

void WatchResizes() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, nullptr);
}

void NoteConsoleRestore(const std::string& bytes) {
  // New bytes stay unused until NoteConsoleDrawn(true); those past the 64th are dropped.
  gRestore.consoleDrawn = 0;
  gRestore.length = std::min(bytes.size(), sizeof gRestore.bytes);
  std::memcpy(gRestore.bytes, bytes.data(), gRestore.length);
}

void NoteConsoleDrawn(bool drawn) {
  gRestore.consoleDrawn = drawn ? 1 : 0;
}

void NoteKeyboardSettings(const termios* settings) {
  gRestore.keyboardSaved = 0;
  if (settings == nullptr) return;
  gRestore.keyboard = *settings;
  gRestore.keyboardSaved = 1;
}

void NoteLineOpen(bool open) {
  gRestore.lineOpen = open ? 1 : 0;
}

void NoteLineSettings(int fd, const termios* settings) {
  gRestore.lineSaved = 0;
  if (settings == nullptr) return;
  gRestore.line = *settings;
  gRestore.lineFd = fd;
  gRestore.lineSaved = 1;
}

void NoteDeviceHeld(const std::string& lockFile, int exclusiveFd) {
  gRestore.lockHeld = 0;
  // A path of up to 255 characters fits with its terminating zero; a longer one is not noted, so
  // the handler leaves that file alone.
  if (!lockFile.empty() && lockFile.size() < sizeof gRestore.lockPath) {
    std::memcpy(gRestore.lockPath, lockFile.c_str(), lockFile.size() + 1);
    gRestore.lockHeld = 1;
  }
  gRestore.exclusiveFd = exclusiveFd;
}

void NoteWatchersAtRest(const int* fds, size_t count) {
  // With the count at zero, a signal during the copy reaches no watcher instead of a half-written
  // list.
  gRestore.watcherCount = 0;
  count = std::min(count, kMostNotedWatchers);
  std::copy(fds, fds + count, gRestore.watchers);
  gRestore.watcherCount = static_cast<sig_atomic_t>(count);
}

bool TakeResize() {
  // Several resizes between two calls yield a single true.
  if (!gRestore.resized) return false;
  gRestore.resized = 0;
  return true;
}

}  // namespace cw
