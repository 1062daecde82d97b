/* The floor's caller's line: opened and set up as the door does, its locks when guarded, a
 * screen at a time out and an answer at a time in. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "bench/floor_visit.h"

static char deviceLock[256]; /* the line's UUCP lock file while this program holds it */

/* The line's UUCP lock file, in the HDB form, written whole before it has its name. One that
 * names no running process is stale. */
static void LockDevice(const char* device) {
  const char* name = strncmp(device, "/dev/", 5) == 0 ? device + 5 : device;
  int n = Compose(deviceLock, sizeof deviceLock, "/var/lock/LCK..%s", name);
  for (int i = 15; i < n; ++i) deviceLock[i] = deviceLock[i] == '/' ? '_' : deviceLock[i];
  const int pid = (int)getpid();
  char temporary[64];
  Compose(temporary, sizeof temporary, "/var/lock/LTMP.%d", pid);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    deviceLock[0] = '\0'; /* no lock directory this user may write: the device's own locks */
    return;
  }
  char text[16];
  const int length = snprintf(text, sizeof text, "%10d\n", pid);
  const int written = write(fd, text, (size_t)length) == length;
  close(fd);
  int held = written && link(temporary, deviceLock) == 0;
  if (written && !held && errno == EEXIST) {
    char old[32];
    const int lock = open(deviceLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const ssize_t got = lock < 0 ? -1 : read(lock, old, sizeof old - 1);
    if (lock >= 0) close(lock);
    old[got > 0 ? got : 0] = '\0';
    const long owner = strtol(old, NULL, 10);
    if (owner <= 0 || (kill((pid_t)owner, 0) != 0 && errno == ESRCH)) {
      unlink(deviceLock);
      held = link(temporary, deviceLock) == 0;
    }
  }
  unlink(temporary);
  if (!held) {
    deviceLock[0] = '\0';
    Fail(7, "the line %s is in use", device);
  }
}

static speed_t Speed(long baud) {
  static const struct {
    long baud;
    speed_t speed;
  } speeds[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                {57600, B57600}, {115200, B115200}};
  size_t best = 0;
  for (size_t i = 1; i < sizeof speeds / sizeof speeds[0]; ++i) {
    if (labs(speeds[i].baud - baud) < labs(speeds[best].baud - baud)) best = i;
  }
  return speeds[best].speed;
}

/* Opens the caller's line without waiting for carrier, raw, 8N1, no flow control, no hang-up
 * on close, at `baud`. */
int OpenLine(int port, long baud) {
  char variable[32];
  char fallback[32];
  Compose(variable, sizeof variable, "CHARMWRIGHT_COM%d", port);
  Compose(fallback, sizeof fallback, "/dev/ttyS%d", port - 1);
  const char* device = getenv(variable) ? getenv(variable) : fallback;
  const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(6, "cannot open the line %s: %s", device, strerror(errno));
  if (guarded) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) Fail(7, "the line %s is in use", device);
    LockDevice(device);
    ioctl(fd, TIOCEXCL);
  }
  struct termios settings;
  if (tcgetattr(fd, &settings) != 0) Fail(6, "%s is no terminal: %s", device, strerror(errno));
  int modemLines; /* a pseudo-terminal has none: its carrier is the line being open */
  (void)ioctl(fd, TIOCMGET, &modemLines);
  cfmakeraw(&settings);
  settings.c_cflag = (settings.c_cflag & ~(tcflag_t)(CRTSCTS | HUPCL | CSTOPB)) | CLOCAL | CREAD;
  cfsetspeed(&settings, Speed(baud));
  if (tcsetattr(fd, TCSANOW, &settings) != 0) Fail(6, "cannot set up %s", device);
  return fd;
}

void Send(int line, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(line, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= (size_t)n;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {.fd = line, .events = POLLOUT};
      if (poll(&p, 1, 60000) == 0) Fail(4, "the caller's line took no output for 60 seconds");
    } else if (n < 0 && errno != EINTR) {
      Fail(4, "the caller hung up");
    }
  }
}

/* Waits for the caller's next answer: a line ended by a carriage return, 5 minutes at most.
 * It is asked for after a screen has gone, which the caller reads before answering: the wait
 * comes first, then the read (reading first would cost a call that finds nothing). */
void AwaitAnswer(int line) {
  static int pending; /* answers read but not taken yet */
  while (pending == 0) {
    struct pollfd p = {.fd = line, .events = POLLIN};
    if (poll(&p, 1, kInactivityMs) == 0) Fail(3, "no input in 5 minutes");
    char input[512];
    const ssize_t n = read(line, input, sizeof input);
    for (ssize_t i = 0; i < n; ++i) pending += input[i] == '\r';
    if (n > 0) continue;
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) Fail(4, "the caller hung up");
  }
  --pending;
}

void RemoveDeviceLock(void) {
  if (deviceLock[0] != '\0') unlink(deviceLock);
  deviceLock[0] = '\0';
}

void ReleaseLine(int line) {
  if (!guarded) return;
  RemoveDeviceLock();
  ioctl(line, TIOCNXCL);
}
