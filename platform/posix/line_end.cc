#include "platform/posix/line_end.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/line_name.h"

namespace cw {

namespace {

struct SpeedEntry {
  int64_t speed;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

speed_t NearestSpeed(int64_t speed) {
  const SpeedEntry* best = &kSpeeds[0];
  for (const SpeedEntry& entry : kSpeeds) {
    if (std::llabs(entry.speed - speed) < std::llabs(best->speed - speed)) best = &entry;
  }
  return best->code;
}

// The settings a terminal takes with one call of the kernel's: glibc's tcsetattr() as Debian
// builds it reads them before and after as well, to fail when the driver took none of them.
// The kernel takes what glibc passes it: the four flag words, the line discipline and the first
// control characters, which glibc's termios begins with, and the speeds in c_cflag, where
// cfsetospeed() and cfsetispeed() put them (and clear glibc's own mark of an input speed 0).
// A C library whose termios or speed codes differ (one that keeps speeds of its own) is
// left to tcsetattr().
constexpr bool kKernelTermios =
    offsetof(termios, c_iflag) == 0 && offsetof(termios, c_oflag) == 4 &&
    offsetof(termios, c_cflag) == 8 && offsetof(termios, c_lflag) == 12 &&
    offsetof(termios, c_line) == 16 && offsetof(termios, c_cc) == 17 && NCCS >= 19 &&
    B2400 == 0000013 && B38400 == 0000017 && B921600 == 0010007;

bool SetTerminal(int fd, const termios& settings) {
  if constexpr (kKernelTermios) {
    return ::ioctl(fd, TCSETS, &settings) == 0;
  } else {
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
  }
}

// SIGALRM only ends a wait for the modem lines that has a time limit.
void OnAlarm(int) {}

void InstallAlarmHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnAlarm;  // no SA_RESTART: the wait returns with EINTR
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
}

void SetAlarm(double seconds) {
  itimerval timer{};
  if (seconds > 0) {
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    timer.it_value.tv_usec =
        static_cast<suseconds_t>((seconds - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  }
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void PauseBriefly(double limit) {
  const double seconds = limit < 0.02 ? (limit > 0 ? limit : 0) : 0.02;
  timespec pause{0, static_cast<long>(seconds * 1e9)};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

bool LineEnd::SetRaw(int64_t speed, termios settings) {
  int lines = 0;
  modemLines_ = ::ioctl(readFd_, TIOCMGET, &lines) == 0;
  if (modemLines_) InstallAlarmHandler();
  // On a serial device the driver watches DCD, so that a caller who hangs up ends the line's
  // input and wakes a waiting door at once; elsewhere there is no carrier to watch.
  return MakeRaw(readFd_, settings, speed, modemLines_);
}

std::optional<ModemStatus> LineEnd::ReadStatus() {
  int lines = 0;
  if (::ioctl(readFd_, TIOCMGET, &lines) != 0) return std::nullopt;  // hung up by the driver
  return ModemStatus{(lines & TIOCM_CAR) != 0, (lines & TIOCM_CTS) != 0};
}

ModemControl LineEnd::ReadControl() {
  int lines = 0;
  if (::ioctl(readFd_, TIOCMGET, &lines) != 0) return {};
  return {(lines & TIOCM_DTR) != 0, (lines & TIOCM_RTS) != 0};
}

void LineEnd::WriteControl(ModemControl lines) {
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(readFd_, lines.terminalReady ? TIOCMBIS : TIOCMBIC, &dtr);
  ::ioctl(readFd_, lines.requestToSend ? TIOCMBIS : TIOCMBIC, &rts);
}

void LineEnd::WaitModemChange(double timeout) {
  if (timeout <= 0) return;
  if (modemLines_) {
    // The driver's wait has no time limit of its own: an alarm ends it.
    SetAlarm(timeout);
    const int result = ::ioctl(readFd_, TIOCMIWAIT, TIOCM_CTS | TIOCM_CAR);
    const int err = errno;
    SetAlarm(0);
    if (result == 0 || err == EINTR) return;
  }
  // Drivers without change notification: look again shortly.
  PauseBriefly(timeout);
}

ssize_t LineEnd::ReadSome(char* buffer, size_t size) {
  pollfd p{readFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, 0);
  if (ready < 0) return -1;
  if (ready == 0) {
    errno = EAGAIN;
    return -1;
  }
  if (!(p.revents & POLLIN)) {
    errno = EIO;  // a hang-up or an error, and nothing left to read
    return -1;
  }
  return ::read(readFd_, buffer, size);
}

bool LineEnd::Is(int fd) const {
  if (fd < 0) return false;
  if (fd == readFd_ || fd == writeFd_) return true;
  // What the line's own descriptors are, asked once: the programs ask this of their
  // standard descriptors several times at start-up.
  if (!known_) {
    KnownFiles files;
    if (readFd_ < 0 || ::fstat(readFd_, &files.read) != 0) return false;
    files.write = files.read;
    if (writeFd_ != readFd_ && ::fstat(writeFd_, &files.write) != 0) files.write = files.read;
    known_ = files;
  }
  struct stat st;
  return ::fstat(fd, &st) == 0 && (SameStat(st, known_->read) || SameStat(st, known_->write));
}

bool MakeRaw(int fd, termios settings, int64_t speed, bool watchCarrier) {
  cfmakeraw(&settings);
  settings.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL));
  settings.c_cflag |= CS8 | CREAD;
  if (watchCarrier) {
    settings.c_cflag &= static_cast<tcflag_t>(~CLOCAL);
  } else {
    settings.c_cflag |= CLOCAL;
  }
  settings.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | IXANY));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  const speed_t code = NearestSpeed(speed);
  cfsetispeed(&settings, code);
  cfsetospeed(&settings, code);
  return SetTerminal(fd, settings);
}

}  // namespace cw
