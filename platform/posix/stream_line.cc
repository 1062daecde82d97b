#include "platform/posix/stream_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/posix/line_name.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// Whether opening the descriptor's file again reaches the same line. /dev/tty and
// /dev/ptmx would open another terminal, and a pseudo-terminal's master another pair.
bool SafeToOpenAgain(int fd, const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return true;
  if (!S_ISCHR(st.st_mode)) return false;
  if (major(st.st_rdev) == 5 && (minor(st.st_rdev) == 0 || minor(st.st_rdev) == 2)) return false;
  unsigned int number = 0;
  return ::ioctl(fd, TIOCGPTN, &number) != 0;
}

}  // namespace

StreamLine::~StreamLine() {
  RestoreSettings();
  if (ownWriteFd_ >= 0) ::close(ownWriteFd_);
}

void StreamLine::Open(int readFd, int writeFd, const std::string& subject, int64_t speed) {
  if (::fcntl(readFd, F_GETFD) < 0 || ::fcntl(writeFd, F_GETFD) < 0) {
    throw RuntimeError(kDeviceUnavailable, subject, "", "no such open descriptor");
  }
  struct stat st;
  if (::fstat(readFd, &st) != 0) throw RuntimeError(kDeviceUnavailable, subject);
  const bool terminal = ::isatty(readFd) != 0;
  // A line is a terminal, a pipe or a socket; a plain file, a directory or /dev/null is not.
  if (!terminal && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    throw RuntimeError(kDeviceUnavailable, subject, "", "not a terminal, pipe or socket");
  }
  if (terminal) {
    termios settings;
    if (::tcgetattr(readFd, &settings) != 0) throw RuntimeError(kDeviceUnavailable, subject);
    savedSettings_ = settings;
  }
  readFd_ = readFd;
  writeFd_ = writeFd;
  if (terminal && !SetRaw(speed)) {
    savedSettings_.reset();
    throw RuntimeError(kDeviceUnavailable, subject);
  }
  ChooseWay();
}

void StreamLine::ChooseWay() {
  way_ = Way::kByteByByte;
  struct stat st;
  if (::fstat(writeFd_, &st) != 0) return;
  if (S_ISSOCK(st.st_mode)) {
    way_ = Way::kSend;
    return;
  }
  if (!SafeToOpenAgain(writeFd_, st)) return;
  const std::string self = "/proc/self/fd/" + std::to_string(writeFd_);
  const int fd = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && SameFile(fd, writeFd_)) {
    ownWriteFd_ = fd;
    way_ = Way::kOwnDescriptor;
    return;
  }
  if (fd >= 0) ::close(fd);
}

ssize_t StreamLine::WriteSome(std::string_view bytes) {
  switch (way_) {
    case Way::kOwnDescriptor:
      return ::write(ownWriteFd_, bytes.data(), bytes.size());
    case Way::kSend:
      return ::send(writeFd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    case Way::kByteByByte:
      break;
  }
  return ::write(writeFd_, bytes.data(), bytes.empty() ? 0 : 1);
}

void StreamLine::RestoreSettings() {
  if (savedSettings_ && readFd_ >= 0) ::tcsetattr(readFd_, TCSANOW, &*savedSettings_);
  savedSettings_.reset();
}

}  // namespace cw
