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
  if (ownReadFd_ >= 0 && ownReadFd_ != ownWriteFd_) ::close(ownReadFd_);
}

void StreamLine::Open(int readFd, int writeFd, const std::string& subject, int64_t speed) {
  struct stat in, out;
  if (::fstat(readFd, &in) != 0 || ::fstat(writeFd, &out) != 0) {
    throw RuntimeError(kDeviceUnavailable, subject, "", "no such open descriptor");
  }
  termios settings;
  const bool terminal = ::tcgetattr(readFd, &settings) == 0;
  // A line is a terminal, a pipe or a socket; a plain file, a directory or /dev/null is not.
  if (!terminal && !S_ISFIFO(in.st_mode) && !S_ISSOCK(in.st_mode)) {
    throw RuntimeError(kDeviceUnavailable, subject, "", "not a terminal, pipe or socket");
  }
  if (terminal) savedSettings_ = settings;
  readFd_ = readFd;
  writeFd_ = writeFd;
  if (terminal && !SetRaw(speed, settings)) {
    savedSettings_.reset();
    throw RuntimeError(kDeviceUnavailable, subject);
  }
  ChooseWays(in, out);
}

namespace {

// `fd`'s file opened again with `flags` and O_NONBLOCK, when that reaches the same file: a
// descriptor of the door's own; -1 otherwise.
int OpenAgain(int fd, const struct stat& st, int flags) {
  if (!SafeToOpenAgain(fd, st)) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int own = ::open(self.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat opened;
  if (own >= 0 && ::fstat(own, &opened) == 0 && SameStat(opened, st)) return own;
  if (own >= 0) ::close(own);
  return -1;
}

}  // namespace

void StreamLine::ChooseWays(const struct stat& in, const struct stat& out) {
  way_ = Way::kByteByByte;
  readSocket_ = S_ISSOCK(in.st_mode);
  if (S_ISSOCK(out.st_mode)) {
    way_ = Way::kSend;
  } else if (!readSocket_ && SameStat(in, out)) {
    // One terminal or pipe both ways: one descriptor of the door's own serves both.
    ownWriteFd_ = OpenAgain(writeFd_, out, O_RDWR);
    ownReadFd_ = ownWriteFd_;
  } else {
    ownWriteFd_ = OpenAgain(writeFd_, out, O_WRONLY);
  }
  if (ownWriteFd_ >= 0) way_ = Way::kOwnDescriptor;
  if (!readSocket_ && ownReadFd_ < 0) ownReadFd_ = OpenAgain(readFd_, in, O_RDONLY);
}

ssize_t StreamLine::ReadSome(char* buffer, size_t size) {
  if (readSocket_) return ::recv(readFd_, buffer, size, MSG_DONTWAIT);
  if (ownReadFd_ >= 0) return ::read(ownReadFd_, buffer, size);
  return LineEnd::ReadSome(buffer, size);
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
