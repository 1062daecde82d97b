#include "platform/posix/posix_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>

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

void PauseBriefly() {
  timespec pause{0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

}  // namespace

PosixLine::~PosixLine() {
  RestoreSettings();
  if (ownsFd_ && readFd_ >= 0) ::close(readFd_);
}

std::string PosixLine::DeviceFor(int comPort) {
  const std::string variable = "CHARMWRIGHT_COM" + std::to_string(comPort);
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return value;
  }
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

void PosixLine::Open(int comPort, int64_t speed) {
  const std::string port = "COM" + std::to_string(comPort);
  if (comPort < 1 || comPort > 4) throw RuntimeError(kDeviceUnavailable, port);
  name_ = DeviceFor(comPort);
  const std::string subject = port + " (" + name_ + ")";
  if (name_ == "stdio") {
    readFd_ = STDIN_FILENO;
    writeFd_ = STDOUT_FILENO;
  } else if (name_.rfind("fd:", 0) == 0) {
    const std::string digits = name_.substr(3);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      throw RuntimeError(kBadFileName, subject);
    }
    readFd_ = writeFd_ = std::atoi(digits.c_str());
    if (::fcntl(readFd_, F_GETFD) < 0) throw RuntimeError(kDeviceUnavailable, subject);
  } else {
    if (name_.find('\0') != std::string::npos) throw RuntimeError(kBadFileName, subject);
    const int fd = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      throw RuntimeError(errno == ENAMETOOLONG ? kBadFileName : kDeviceUnavailable, subject);
    }
    readFd_ = writeFd_ = fd;
    ownsFd_ = true;
  }

  struct stat st;
  if (::fstat(readFd_, &st) != 0) throw RuntimeError(kDeviceUnavailable, subject);
  const bool terminal = ::isatty(readFd_) != 0;
  // A line is a terminal, a pipe or a socket; a plain file, a directory or /dev/null is not.
  if (!terminal && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    throw RuntimeError(kDeviceUnavailable, subject);
  }
  if (terminal) {
    termios settings;
    if (::tcgetattr(readFd_, &settings) != 0) throw RuntimeError(kDeviceUnavailable, subject);
    if (!ownsFd_) savedSettings_ = settings;
    int lines = 0;
    modemLines_ = ::ioctl(readFd_, TIOCMGET, &lines) == 0;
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
  // A descriptor that the launching program lent us stays blocking, as it was handed over;
  // input is read only after poll() reports it, so a read never blocks.
  ioOpen_ = true;
}

void PosixLine::Close() {
  ioOpen_ = false;
}

void PosixLine::RestoreSettings() {
  if (savedSettings_ && readFd_ >= 0) ::tcsetattr(readFd_, TCSANOW, &*savedSettings_);
  savedSettings_.reset();
}

bool PosixLine::Is(int fd) const {
  if (readFd_ < 0) return false;
  if (fd == readFd_ || fd == writeFd_) return true;
  struct stat a, b;
  if (::fstat(fd, &a) != 0 || ::fstat(readFd_, &b) != 0) return false;
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool PosixLine::FillBuffer() {
  if (bufferAt_ < buffer_.size()) return true;
  if (!ioOpen_ || hungUp_) return false;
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
    buffer_.assign(data, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || errno == EIO || errno == ECONNRESET) {
    hungUp_ = true;  // end of input is the caller gone
  }
  return false;
}

bool PosixLine::ByteWaiting() {
  return FillBuffer();
}

uint8_t PosixLine::ReadByte() {
  if (!FillBuffer()) return 0;
  return static_cast<uint8_t>(buffer_[bufferAt_++]);
}

void PosixLine::Write(std::string_view bytes) {
  while (ioOpen_ && !hungUp_ && !bytes.empty()) {
    const ssize_t n = ::write(writeFd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // Wait for room; a hang-up ends the wait too.
      pollfd p{writeFd_, POLLOUT, 0};
      ::poll(&p, 1, -1);
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
      continue;
    }
    if (modemLines_ && errno == EIO) {
      pollfd p{writeFd_, POLLOUT, 0};
      ::poll(&p, 1, 0);
      if (!(p.revents & POLLHUP)) throw RuntimeError(kDeviceIoError, name_);
    }
    hungUp_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
}

void PosixLine::CheckHangUp() {
  if (hungUp_ || readFd_ < 0) return;
  pollfd p[2] = {{readFd_, POLLRDHUP, 0}, {writeFd_, 0, 0}};
  if (::poll(p, readFd_ == writeFd_ ? 1 : 2, 0) > 0) {
    for (const pollfd& entry : p) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) hungUp_ = true;
    }
  }
}

uint8_t PosixLine::ModemStatus() {
  if (readFd_ < 0) return 0;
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
  return hungUp_ ? kStatusCts : static_cast<uint8_t>(kStatusCts | kStatusDcd);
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

void PosixLine::WaitModemChange() {
  if (modemLines_ && ::ioctl(readFd_, TIOCMIWAIT, TIOCM_CTS | TIOCM_CAR) == 0) return;
  // Drivers without change notification: look again shortly.
  PauseBriefly();
}

}  // namespace cw
