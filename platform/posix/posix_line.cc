#include "platform/posix/posix_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/line_name.h"
#include "platform/runtime_error.h"
#include "platform/uart.h"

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

void PauseBriefly(double limit) {
  const double seconds = limit < 0.02 ? (limit > 0 ? limit : 0) : 0.02;
  timespec pause{0, static_cast<long>(seconds * 1e9)};
  nanosleep(&pause, nullptr);
}

int64_t MonotonicMillis() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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

// Whether opening the descriptor's file again reaches the same line. /dev/tty and
// /dev/ptmx would open another terminal, and a pseudo-terminal's master another pair.
bool SafeToOpenAgain(int fd, const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return true;
  if (!S_ISCHR(st.st_mode)) return false;
  if (major(st.st_rdev) == 5 && (minor(st.st_rdev) == 0 || minor(st.st_rdev) == 2)) return false;
  unsigned int number = 0;
  return ::ioctl(fd, TIOCGPTN, &number) != 0;
}

std::string Reason(int err) {
  return std::strerror(err);
}

}  // namespace

PosixLine::~PosixLine() {
  Flush();
  RestoreSettings();
  ReleaseDevice();
  if (ownWriteFd_ >= 0) ::close(ownWriteFd_);
}

void PosixLine::ReleaseDevice() {
  // The lock file goes while the device's flock is still held, so that the next door never
  // finds it.
  lock_.Release();
  if (!ownsFd_ || readFd_ < 0) return;
  ::ioctl(readFd_, TIOCNXCL);  // the next program may open the device again
  ::close(readFd_);
  readFd_ = writeFd_ = -1;
  ownsFd_ = false;
}

void PosixLine::Open(int comPort, int64_t speed) {
  const std::string port = "COM" + std::to_string(comPort);
  if (comPort < 1 || comPort > 4) throw RuntimeError(kDeviceUnavailable, port);
  name_ = LineSettingFor(comPort);
  const std::string subject = port + " (\"" + name_ + "\")";
  const std::optional<LineName> name = ParseLineName(name_);
  if (!name) {
    throw RuntimeError(kBadFileName, subject, "",
                       "not a device path, stdio, fd:N, telnet:stdio or telnet:fd:N");
  }
  switch (name->kind) {
    case LineName::Kind::kStdio:
      readFd_ = STDIN_FILENO;
      writeFd_ = STDOUT_FILENO;
      break;
    case LineName::Kind::kDescriptor:
      readFd_ = writeFd_ = name->fd;
      if (::fcntl(readFd_, F_GETFD) < 0) {
        throw RuntimeError(kDeviceUnavailable, subject, "", "no such open descriptor");
      }
      break;
    case LineName::Kind::kDevice:
      OpenDevice(subject);
      break;
  }
  try {
    struct stat st;
    if (::fstat(readFd_, &st) != 0) throw RuntimeError(kDeviceUnavailable, subject);
    const bool terminal = ::isatty(readFd_) != 0;
    // A line is a terminal, a pipe or a socket; a plain file, a directory or /dev/null is
    // not.
    if (!terminal && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
      throw RuntimeError(kDeviceUnavailable, subject, "", "not a terminal, pipe or socket");
    }
    if (terminal) SetRaw(subject, speed);
  } catch (const RuntimeError&) {
    ReleaseDevice();
    throw;
  }
  ChooseWriteWay();
  ioOpen_ = true;
  if (name->telnet) {
    telnet_.emplace();
    WriteRaw(TelnetOpen(*telnet_));
  }
}

void PosixLine::OpenDevice(const std::string& subject) {
  const std::string& path = name_;
  // A lock file with a live owner: the device is not touched at all.
  if (const std::string busy = DeviceLock::InUseBy(path); !busy.empty()) {
    throw RuntimeError(kDeviceUnavailable, subject, path, busy);
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    throw RuntimeError(
        err == ENAMETOOLONG ? kBadFileName : kDeviceUnavailable, subject, path,
        err == EBUSY ? "in use (opened exclusively by another program)" : Reason(err));
  }
  readFd_ = writeFd_ = fd;
  ownsFd_ = true;
  // Every door takes the device's flock first and keeps it to its end, so a second door
  // stops here, root too (whom the exclusive mode does not stop), whatever state the first
  // door's lock file is in; and only the holder judges, removes or makes the lock file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ReleaseDevice();
    std::string busy = "cannot be locked: " + Reason(err);
    if (err == EWOULDBLOCK) {
      busy = DeviceLock::InUseBy(path);
      if (busy.empty()) busy = "in use (locked by another program)";
    }
    throw RuntimeError(kDeviceUnavailable, subject, path, busy);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    // The lock file for every program that honours the convention.
    if (const std::string busy = lock_.Acquire(path); !busy.empty()) {
      ReleaseDevice();
      throw RuntimeError(kDeviceUnavailable, subject, path, busy);
    }
    if (!lock_.warning().empty()) warning_ = subject + ": " + lock_.warning();
  }
  // And the exclusive mode for every other opener.
  if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
}

void PosixLine::SetRaw(const std::string& subject, int64_t speed) {
  termios settings;
  if (::tcgetattr(readFd_, &settings) != 0) throw RuntimeError(kDeviceUnavailable, subject);
  if (!ownsFd_) savedSettings_ = settings;
  int lines = 0;
  modemLines_ = ::ioctl(readFd_, TIOCMGET, &lines) == 0;
  if (modemLines_) InstallAlarmHandler();
  cfmakeraw(&settings);
  settings.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL));
  settings.c_cflag |= CS8 | CREAD;
  // On a serial device the driver watches DCD, so that a caller who hangs up ends the
  // line's input and wakes a waiting door at once; elsewhere there is no carrier to watch.
  if (modemLines_) {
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
  if (::tcsetattr(readFd_, TCSANOW, &settings) != 0)
    throw RuntimeError(kDeviceUnavailable, subject);
}

// A descriptor that the launching program lent us stays as it was handed over: its open
// file description is shared with the launcher, so setting O_NONBLOCK on it would change
// the launcher's descriptor too. Output goes through a descriptor of our own instead (the
// same terminal or pipe opened again, non-blocking), or through send() without waiting on
// a socket. Input is read only after poll() reports it, so a read never blocks.
void PosixLine::ChooseWriteWay() {
  writeWay_ = WriteWay::kNonBlocking;
  if (ownsFd_) return;
  struct stat st;
  if (::fstat(writeFd_, &st) != 0) {
    writeWay_ = WriteWay::kByteByByte;
    return;
  }
  if (S_ISSOCK(st.st_mode)) {
    writeWay_ = WriteWay::kSend;
    return;
  }
  if (SafeToOpenAgain(writeFd_, st)) {
    const std::string self = "/proc/self/fd/" + std::to_string(writeFd_);
    const int fd = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && SameFile(fd, writeFd_)) {
      ownWriteFd_ = fd;
      return;
    }
    if (fd >= 0) ::close(fd);
  }
  writeWay_ = WriteWay::kByteByByte;
}

void PosixLine::Close() {
  Flush();
  ioOpen_ = false;
}

void PosixLine::RestoreSettings() {
  if (savedSettings_ && readFd_ >= 0) ::tcsetattr(readFd_, TCSANOW, &*savedSettings_);
  savedSettings_.reset();
}

bool PosixLine::Is(int fd) const {
  return SameFile(fd, readFd_) || SameFile(fd, writeFd_);
}

bool PosixLine::FillBuffer() {
  if (bufferAt_ < buffer_.size()) return true;
  if (!ioOpen_ || hungUp()) return false;
  buffer_.clear();
  bufferAt_ = 0;
  pollfd p{readFd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (!(p.revents & POLLIN)) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    return false;
  }
  char data[512];
  const ssize_t n = ::read(readFd_, data, sizeof data);
  if (n > 0) {
    if (!telnet_) {
      buffer_.assign(data, static_cast<size_t>(n));
      return true;
    }
    std::string replies;
    TelnetDecode(*telnet_, std::string_view(data, static_cast<size_t>(n)), buffer_, replies);
    if (!replies.empty()) {
      Flush();  // the answers follow what was sent before them
      WriteRaw(replies);
    }
    return Buffered();
  }
  if (n == 0 || errno == EIO || errno == ECONNRESET) {
    hungUp_ = true;  // end of input is the caller gone
  }
  return false;
}

bool PosixLine::ByteWaiting() {
  if (!pending_.empty()) Flush();
  return FillBuffer();
}

uint8_t PosixLine::ReadByte() {
  if (!FillBuffer()) return 0;
  return static_cast<uint8_t>(buffer_[bufferAt_++]);
}

void PosixLine::Write(std::string_view bytes) {
  if (!ioOpen_ || hungUp()) return;
  if (telnet_) {
    pending_ += TelnetEncode(bytes);
  } else {
    pending_ += bytes;
  }
  if (pending_.size() >= kOutputBatch) Flush();
}

void PosixLine::Flush() {
  lookedAtLine_ = -1;
  if (pending_.empty()) return;
  std::string out;
  out.swap(pending_);
  WriteRaw(out);
}

void PosixLine::WriteRaw(std::string_view bytes) {
  const int out = ownWriteFd_ >= 0 ? ownWriteFd_ : writeFd_;
  int64_t lastProgress = MonotonicMillis();
  while (ioOpen_ && !hungUp() && !bytes.empty()) {
    if (writeWay_ == WriteWay::kByteByByte &&
        !WaitForRoom(outputDeadlineMillis_ - static_cast<int>(MonotonicMillis() - lastProgress))) {
      return;
    }
    const size_t chunk = writeWay_ == WriteWay::kByteByByte ? 1 : bytes.size();
    const ssize_t n = writeWay_ == WriteWay::kSend
                          ? ::send(out, bytes.data(), chunk, MSG_DONTWAIT | MSG_NOSIGNAL)
                          : ::write(out, bytes.data(), chunk);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      lastProgress = MonotonicMillis();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      // No room: wait for it, at most until the deadline; a hang-up ends the wait too.
      WaitForRoom(outputDeadlineMillis_ - static_cast<int>(MonotonicMillis() - lastProgress));
      continue;
    }
    if (modemLines_ && errno == EIO) {
      pollfd p{out, POLLOUT, 0};
      ::poll(&p, 1, 0);
      if (!(p.revents & POLLHUP)) throw RuntimeError(kDeviceIoError, name_);
    }
    hungUp_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
}

bool PosixLine::WaitForRoom(int millis) {
  const int out = ownWriteFd_ >= 0 ? ownWriteFd_ : writeFd_;
  const int64_t end = MonotonicMillis() + (millis > 0 ? millis : 0);
  for (;;) {
    if (hungUp()) return false;
    const int64_t left = end - MonotonicMillis();
    pollfd p[2] = {{out, POLLOUT, 0}, {readFd_, 0, 0}};
    const int ready = ::poll(p, readFd_ == out ? 1 : 2, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0) {
      if (errno == EINTR) continue;  // a resize, or SIGHUP (seen at the top)
      hungUp_ = true;
      return false;
    }
    if (ready == 0) {
      hungUp_ = true;  // no progress within the deadline: the caller is not reading
      return false;
    }
    for (const pollfd& entry : p) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hungUp_ = true;
        return false;
      }
    }
    if (p[0].revents & POLLOUT) return true;
  }
}

void PosixLine::CheckHangUp() {
  if (hungUp_ || readFd_ < 0) return;
  const int64_t now = MonotonicMillis();
  if (lookedAtLine_ >= 0 && now - lookedAtLine_ < kLookAgainMillis) return;
  lookedAtLine_ = now;
  const int out = ownWriteFd_ >= 0 ? ownWriteFd_ : writeFd_;
  pollfd p[2] = {{readFd_, POLLRDHUP, 0}, {out, 0, 0}};
  if (::poll(p, readFd_ == out ? 1 : 2, 0) > 0) {
    for (const pollfd& entry : p) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) hungUp_ = true;
    }
  }
}

uint8_t PosixLine::ModemStatus() {
  if (readFd_ < 0) return 0;
  // A hang-up seen on the line, a stalled output or SIGHUP: the carrier is gone.
  if (hungUp()) return kStatusCts;
  if (modemLines_) {
    int lines = 0;
    if (::ioctl(readFd_, TIOCMGET, &lines) != 0) return 0;  // hung up by the driver
    uint8_t status = 0;
    if (lines & TIOCM_CTS) status |= kStatusCts;
    if (lines & TIOCM_DSR) status |= 32;
    if (lines & TIOCM_RNG) status |= 64;
    if (lines & TIOCM_CAR) status |= kStatusDcd;
    return status;
  }
  // Without modem lines: clear to send always, carrier while the line is there.
  if (ioOpen_) CheckHangUp();
  return hungUp() ? kStatusCts : static_cast<uint8_t>(kStatusCts | kStatusDcd);
}

uint8_t PosixLine::ModemControl() {
  uint8_t value = controlShadow_;
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (modemLines_ && ::ioctl(readFd_, TIOCMGET, &lines) != 0) lines = 0;
  if (lines & TIOCM_DTR) value |= kControlDtr;
  if (lines & TIOCM_RTS) value |= kControlRts;
  return value;
}

void PosixLine::SetModemControl(uint8_t value) {
  controlShadow_ = static_cast<uint8_t>(value & ~(kControlDtr | kControlRts));
  if (!modemLines_ || readFd_ < 0) return;  // raising DTR does nothing without modem lines
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(readFd_, (value & kControlDtr) ? TIOCMBIS : TIOCMBIC, &dtr);
  ::ioctl(readFd_, (value & kControlRts) ? TIOCMBIS : TIOCMBIC, &rts);
}

void PosixLine::WaitModemChange(double timeout) {
  Flush();
  if (hungUp() || timeout <= 0) return;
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

}  // namespace cw
