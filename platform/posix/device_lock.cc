#include "platform/posix/device_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/lock_owner.h"

namespace cw {

namespace {

std::string LockPathFor(const std::string& device) {
  return std::string(DeviceLock::kDirectory) + "/" + DeviceLock::LockNameFor(device);
}

// Writes `content` into the new file `fd`, readable for all whatever the umask.
bool WriteContent(int fd, std::string_view content) {
  return ::fchmod(fd, 0644) == 0 &&
         ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
}

// A file of this process under a temporary name in the lock directory, holding `content`
// readable for all; "" when none can be made.
std::string WriteTemporary(std::string_view content) {
  std::string name =
      std::string(DeviceLock::kDirectory) + "/LTMP." + std::to_string(ThisProcess()) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return "";
  const bool written = WriteContent(fd, content);
  ::close(fd);
  if (!written) {
    ::unlink(name.c_str());
    return "";
  }
  return name;
}

// The lock's content written whole in the lock directory, ready to be given the lock's name.
// First a file that no name reaches yet (O_TMPFILE), named through /proc, so that nothing of
// it is left behind whatever becomes of the process; where the directory or /proc cannot do
// that, a file under a temporary name of this process's.
class WrittenLock {
 public:
  explicit WrittenLock(std::string_view content) : content_(content) {
    fd_ = ::open(DeviceLock::kDirectory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      temporary_ = WriteTemporary(content_);
    } else if (!WriteContent(fd_, content_)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~WrittenLock() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
  WrittenLock(const WrittenLock&) = delete;
  WrittenLock& operator=(const WrittenLock&) = delete;

  // Whether there is anything to name (a directory this user may not write takes nothing).
  bool made() const { return fd_ >= 0 || !temporary_.empty(); }

  // Gives it the name `lockPath`, which only one file can have: 0, or the errno value.
  int NameAs(const std::string& lockPath) {
    if (fd_ >= 0) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, lockPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
      }
      const int err = errno;
      if (err != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return err;
      // Without /proc mounted: under a temporary name.
      ::close(fd_);
      fd_ = -1;
      temporary_ = WriteTemporary(content_);
      if (temporary_.empty()) return errno != 0 ? errno : EIO;
    }
    return ::link(temporary_.c_str(), lockPath.c_str()) == 0 ? 0 : errno;
  }

 private:
  std::string content_;
  int fd_ = -1;
  std::string temporary_;
};

// Removes the stale lock that stood at `lockPath` as `judged`. It is moved aside under a
// name of this process's first and removed only when it is still the file judged: a program
// that does not take the device's flock may have made a fresh lock there meanwhile, and
// that one is put back. Returns 0 or the errno value of the failure.
int RemoveStale(const std::string& lockPath, const struct stat& judged) {
  if (S_ISDIR(judged.st_mode)) {
    if (::rmdir(lockPath.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
  }
  const std::string aside = WriteTemporary("");
  if (aside.empty()) return errno != 0 ? errno : EIO;
  if (::rename(lockPath.c_str(), aside.c_str()) != 0) {
    const int err = errno;
    ::unlink(aside.c_str());
    return err == ENOENT ? 0 : err;
  }
  struct stat moved;
  if (::lstat(aside.c_str(), &moved) == 0 &&
      (moved.st_dev != judged.st_dev || moved.st_ino != judged.st_ino)) {
    // Put back where it stood; a lock made at the name meanwhile stays (EEXIST), and that
    // one then holds the device.
    if (::link(aside.c_str(), lockPath.c_str()) != 0) {
    }
  }
  ::unlink(aside.c_str());
  return 0;
}

// What stands at a lock file's name.
struct Standing {
  enum class Kind {
    kNothing,     // no file (gone meanwhile, or stale and now removed): try again
    kOwner,       // a live owner
    kUnreadable,  // cannot be judged: counts as in use
    kStuck,       // stale, but this process may not remove it
  };
  Kind kind = Kind::kNothing;
  pid_t pid = 0;
  std::string why;
};

// Judges the lock file at `lockPath`, and removes it when it is stale and `clear` is set.
Standing Judge(const std::string& lockPath, bool clear) {
  Standing standing;
  struct stat judged;
  if (::lstat(lockPath.c_str(), &judged) != 0) {
    if (errno != ENOENT) {
      standing.kind = Standing::Kind::kUnreadable;
      standing.why = std::strerror(errno);
    }
    return standing;
  }
  std::string stale;
  int fd = -1;
  if (!S_ISREG(judged.st_mode)) {
    stale = "it is not a regular file";
  } else {
    // The descriptor stays open until the file is removed, so that its inode number cannot
    // be given to another file meanwhile.
    fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != judged.st_dev ||
        opened.st_ino != judged.st_ino) {
      const int err = errno;
      if (fd >= 0) ::close(fd);
      // Replaced or removed since it was looked at: look again.
      if (fd >= 0 || err == ENOENT || err == ELOOP) return standing;
      standing.kind = Standing::Kind::kUnreadable;
      standing.why = std::strerror(err);
      return standing;
    }
    const LockOwner owner = ReadLockOwner(fd);
    if (!owner.unreadable.empty()) {
      ::close(fd);
      standing.kind = Standing::Kind::kUnreadable;
      standing.why = owner.unreadable;
      return standing;
    }
    stale = owner.stale.empty() ? NotTheOwner(owner.pid, fd) : owner.stale;
    if (stale.empty()) {
      ::close(fd);
      standing.kind = Standing::Kind::kOwner;
      standing.pid = owner.pid;
      return standing;
    }
  }
  standing.why = stale;
  if (!clear) {
    if (fd >= 0) ::close(fd);
    standing.kind = Standing::Kind::kStuck;
    return standing;
  }
  const int err = RemoveStale(lockPath, judged);
  if (fd >= 0) ::close(fd);
  if (err != 0) {
    standing.kind = Standing::Kind::kStuck;
    standing.why += ", and it cannot be removed: " + std::string(std::strerror(err));
  }
  return standing;
}

std::string InUseByProcess(pid_t pid, const std::string& lockPath) {
  return "in use by process " + std::to_string(pid) + " (lock file " + lockPath + ")";
}

}  // namespace

std::string DeviceLock::LockNameFor(const std::string& devicePath) {
  std::string name = devicePath;
  if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "LCK.." + name;
}

std::string DeviceLock::DevicePath(int fd, const std::string& path) {
  // What the kernel says the open descriptor is: one call, where realpath() looks at every
  // part of the path. Without /proc, or for a file that no path reaches any more, realpath().
  if (fd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string target;
    for (size_t size = 256; size <= PATH_MAX; size *= 2) {
      target.resize(size);
      const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
      if (n < 0) break;
      if (static_cast<size_t>(n) == size) continue;  // cut short: a longer buffer
      target.resize(static_cast<size_t>(n));
      if (target.starts_with('/') && !target.ends_with(" (deleted)")) return target;
      break;
    }
  }
  // realpath() allocates its answer: a PATH_MAX buffer here would be the deepest point of the
  // door's stack, and every page of stack a door touches stays its own for the whole visit.
  std::string device = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    device = real;
    std::free(real);
  }
  return device;
}

std::string DeviceLock::InUseBy(const std::string& device) {
  const std::string lockPath = LockPathFor(device);
  const Standing standing = Judge(lockPath, false);
  return standing.kind == Standing::Kind::kOwner ? InUseByProcess(standing.pid, lockPath) : "";
}

std::string DeviceLock::Acquire(const std::string& device) {
  Release();
  warning_.clear();
  // A lock directory this user may not write takes no file (below): the device is then held
  // without a lock file.
  const std::string lockPath = LockPathFor(device);
  char content[16];
  std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(ThisProcess()));
  WrittenLock made(content);
  if (!made.made()) return "";  // a directory that takes no lock: go without one
  std::string busy = "in use (lock file " + lockPath + " keeps coming back)";
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int err = made.NameAs(lockPath);
    if (err == 0) {
      path_ = lockPath;
      busy.clear();
      break;
    }
    if (err != EEXIST) {
      busy.clear();  // a directory that takes no lock: go without one
      break;
    }
    const Standing standing = Judge(lockPath, true);
    if (standing.kind == Standing::Kind::kNothing) continue;
    if (standing.kind == Standing::Kind::kOwner) {
      busy = InUseByProcess(standing.pid, lockPath);
    } else if (standing.kind == Standing::Kind::kUnreadable) {
      busy = "in use (lock file " + lockPath + " cannot be looked at: " + standing.why + ")";
    } else {
      // The device's flock and its exclusive mode still keep every other door away.
      warning_ = "the stale lock file " + lockPath + " stays (" + standing.why +
                 "): the device is held without a lock file";
      busy.clear();
    }
    break;
  }
  return busy;
}

void DeviceLock::Release() {
  if (path_.empty()) return;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const bool ours = ReadLockOwner(fd).pid == ThisProcess();
    ::close(fd);
    if (ours) ::unlink(path_.c_str());
  }
  path_.clear();
}

}  // namespace cw
