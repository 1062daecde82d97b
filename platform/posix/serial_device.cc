#include "platform/posix/serial_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime_error.h"

namespace cw {

namespace {

std::string Reason(int err) {
  return std::strerror(err);
}

}  // namespace

void SerialDevice::Open(const std::string& path, const std::string& subject, int64_t speed) {
  Lock(path, subject);
  try {
    struct stat st;
    if (::fstat(readFd_, &st) != 0) throw RuntimeError(kDeviceUnavailable, subject);
    const bool terminal = ::isatty(readFd_) != 0;
    // A line is a terminal, a pipe or a socket; a plain file, a directory or /dev/null is
    // not.
    if (!terminal && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
      throw RuntimeError(kDeviceUnavailable, subject, "", "not a terminal, pipe or socket");
    }
    if (terminal && !SetRaw(speed)) throw RuntimeError(kDeviceUnavailable, subject);
  } catch (const RuntimeError&) {
    Release();
    throw;
  }
}

void SerialDevice::Lock(const std::string& path, const std::string& subject) {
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
  // Every door takes the device's flock first and keeps it to its end, so a second door
  // stops here, root too (whom the exclusive mode does not stop), whatever state the first
  // door's lock file is in; and only the holder judges, removes or makes the lock file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    Release();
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
      Release();
      throw RuntimeError(kDeviceUnavailable, subject, path, busy);
    }
    if (!lock_.warning().empty()) warning_ = subject + ": " + lock_.warning();
  }
  // And the exclusive mode for every other opener.
  if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
}

void SerialDevice::Release() {
  // The lock file goes while the device's flock is still held, so that the next door never
  // finds it.
  lock_.Release();
  if (readFd_ < 0) return;
  ::ioctl(readFd_, TIOCNXCL);  // the next program may open the device again
  ::close(readFd_);
  readFd_ = writeFd_ = -1;
}

ssize_t SerialDevice::WriteSome(std::string_view bytes) {
  // The descriptor is the door's own, opened non-blocking.
  return ::write(writeFd_, bytes.data(), bytes.size());
}

}  // namespace cw
