#include "platform/posix/device_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cw {

namespace {

// The owner's process number in a lock file, 0 when it holds none (empty, being written,
// or not a lock file of the convention).
pid_t OwnerOf(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  char text[32];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool Running(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Whether a running process that a lock file names really has the device open. Process
// numbers are used again, so a lock left by a door that was killed can name some other
// process later. Where its descriptors cannot be looked at (another user's process), it is
// taken to hold the device.
bool HoldsDevice(pid_t pid, const std::string& device) {
  struct stat wanted;
  if (::stat(device.c_str(), &wanted) != 0 || !S_ISCHR(wanted.st_mode)) return true;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return true;
  bool holds = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    const std::string fd = fds + "/" + entry->d_name;
    if (::stat(fd.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == wanted.st_rdev) {
      holds = true;
      break;
    }
  }
  ::closedir(dir);
  return holds;
}

// Creates the lock file, never through a planted link and never over another's lock.
// Returns 0, or the errno value of the failure.
int CreateLock(const std::string& lockPath) {
  const int fd =
      ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
  const int err = errno;
  ::close(fd);
  if (!written) {
    ::unlink(lockPath.c_str());
    return err == 0 ? EIO : err;
  }
  return 0;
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

std::string DeviceLock::Acquire(const std::string& devicePath) {
  Release();
  if (::access(kDirectory, W_OK | X_OK) != 0) return "";
  // realpath() allocates its answer: a PATH_MAX buffer here would be the deepest point of the
  // door's stack, and every page of stack a door touches stays its own for the whole visit.
  std::string device = devicePath;
  if (char* real = ::realpath(devicePath.c_str(), nullptr)) {
    device = real;
    std::free(real);
  }
  const std::string lockPath = std::string(kDirectory) + "/" + LockNameFor(device);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int err = CreateLock(lockPath);
    if (err == 0) {
      path_ = lockPath;
      return "";
    }
    if (err != EEXIST) return "";  // a directory that takes no lock: go without one
    const pid_t owner = OwnerOf(lockPath);
    if (owner == 0 || owner == ::getpid() || (Running(owner) && HoldsDevice(owner, device))) {
      return owner > 0
                 ? "in use by process " + std::to_string(owner) + " (lock file " + lockPath + ")"
                 : "in use (lock file " + lockPath + ")";
    }
    ::unlink(lockPath.c_str());  // stale: its owner is gone, or no longer has the device
  }
  return "in use (lock file " + lockPath + ")";
}

void DeviceLock::Release() {
  if (path_.empty()) return;
  if (OwnerOf(path_) == ::getpid()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace cw
