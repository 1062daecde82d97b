#include "platform/posix/device_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace cw {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

// The boot time in /proc/stat is given in whole seconds: a process's start worked out from it
// may be up to a second off, so it counts as later than a lock only by more than that.
constexpr int64_t kStartSlackNanos = kNanosPerSecond;

std::string LockPathFor(const std::string& device) {
  return std::string(DeviceLock::kDirectory) + "/" + DeviceLock::LockNameFor(device);
}

// This process's number, asked of the system once: the lock file's content, its temporary's
// name and the check at its removal all need it. A child made by fork() asks again.
std::atomic<pid_t> gThisProcess{0};

void ForgetThisProcess() {
  gThisProcess.store(0, std::memory_order_relaxed);
}

pid_t ThisProcess() {
  static const bool forgetsInChild = ::pthread_atfork(nullptr, nullptr, ForgetThisProcess) == 0;
  pid_t pid = gThisProcess.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = ::getpid();
    if (forgetsInChild) gThisProcess.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

// A file of /proc, whole ("" when it cannot be read).
std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// When a file was last written, in nanoseconds since the epoch. Asked of the kernel itself:
// libfaketime, which the tests run the door under, shifts the times that stat() reports but
// not the process start times of /proc, and the two are compared.
std::optional<int64_t> WrittenAt(int fd) {
  struct statx st;
  std::memset(&st, 0, sizeof st);
  if (::syscall(SYS_statx, fd, "", AT_EMPTY_PATH, STATX_MTIME, &st) != 0 ||
      !(st.stx_mask & STATX_MTIME)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(st.stx_mtime.tv_sec) * kNanosPerSecond + st.stx_mtime.tv_nsec;
}

// What /proc tells of a running process.
struct ProcessState {
  bool ended = false;     // a zombie: it holds nothing any more
  int64_t startedAt = 0;  // nanoseconds since the epoch, to within the boot time's second
};

std::optional<ProcessState> LookAtProcess(pid_t pid) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so fields are
  // counted from the last ")". The state is field 3, the start time (clock ticks after boot)
  // field 22.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(stat).substr(close + 1);
  std::string_view fields[20];
  for (std::string_view& field : fields) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const size_t end = rest.find(' ');
    field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  const std::string boot = ReadProcFile("/proc/stat");
  const size_t at = boot.find("\nbtime ");
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (at == std::string::npos || ticksPerSecond <= 0) return std::nullopt;
  const long long bootSeconds = std::strtoll(boot.c_str() + at + 7, nullptr, 10);
  const unsigned long long ticks = std::strtoull(std::string(fields[19]).c_str(), nullptr, 10);
  ProcessState state;
  state.ended = fields[0] == "Z" || fields[0] == "X";
  state.startedAt = static_cast<int64_t>(bootSeconds) * kNanosPerSecond +
                    static_cast<int64_t>(ticks / static_cast<unsigned long long>(ticksPerSecond)) *
                        kNanosPerSecond +
                    static_cast<int64_t>(ticks % static_cast<unsigned long long>(ticksPerSecond)) *
                        kNanosPerSecond / ticksPerSecond;
  return state;
}

// What a lock file says, read from its descriptor.
struct Owner {
  pid_t pid = 0;           // the process it names, when it names one
  std::string stale;       // why it names none
  std::string unreadable;  // why it could not be read
};

Owner ReadOwner(int fd) {
  char text[64];
  ssize_t n;
  do {
    n = ::pread(fd, text, sizeof text, 0);
  } while (n < 0 && errno == EINTR);
  Owner owner;
  if (n < 0) {
    owner.unreadable = std::strerror(errno);
    return owner;
  }
  if (n == 0) {
    owner.stale = "it is empty";
    return owner;
  }
  const std::string_view content(text, static_cast<size_t>(n));
  size_t at = 0;
  while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at]))) ++at;
  const size_t start = at;
  if (at < content.size() && (content[at] == '-' || content[at] == '+')) ++at;
  const size_t digits = at;
  unsigned long long value = 0;
  while (at < content.size() && content[at] >= '0' && content[at] <= '9') {
    if (value <= static_cast<unsigned long long>(INT_MAX)) value = value * 10 + (content[at] - '0');
    ++at;
  }
  // The number may be followed by more (some programs add their name), never run into it.
  if (at == digits ||
      (at < content.size() && !std::isspace(static_cast<unsigned char>(content[at])))) {
    owner.stale = "it holds no process number";
    return owner;
  }
  const std::string number(content.substr(start, at - start));
  if (content[start] == '-' || value == 0) {
    owner.stale = "its process number " + number + " is not above 0";
  } else if (value > static_cast<unsigned long long>(INT_MAX)) {
    owner.stale = "no process has the number " + number;
  } else {
    owner.pid = static_cast<pid_t>(value);
  }
  return owner;
}

// Why the running process `pid` that a lock file written at `writtenAt` names is not its
// owner, or "" when it may be.
std::string NotTheOwner(pid_t pid, std::optional<int64_t> writtenAt) {
  const std::string process = "process " + std::to_string(pid);
  if (::kill(pid, 0) != 0 && errno == ESRCH) return process + " does not run";
  const std::optional<ProcessState> state = LookAtProcess(pid);
  if (!state) return "";  // nothing proves it gone
  if (state->ended) return process + " has ended";
  if (writtenAt && state->startedAt >= *writtenAt + kStartSlackNanos) {
    return process + " started after the lock file was written";
  }
  return "";
}

// A file of this process under a temporary name in the lock directory, holding `content`
// readable for all; "" when none can be made.
std::string WriteTemporary(std::string_view content) {
  std::string name =
      std::string(DeviceLock::kDirectory) + "/LTMP." + std::to_string(ThisProcess()) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return "";
  const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, content.data(), content.size()) ==
                                                      static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!written) {
    ::unlink(name.c_str());
    return "";
  }
  return name;
}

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
    const Owner owner = ReadOwner(fd);
    if (!owner.unreadable.empty()) {
      ::close(fd);
      standing.kind = Standing::Kind::kUnreadable;
      standing.why = owner.unreadable;
      return standing;
    }
    stale = owner.stale.empty() ? NotTheOwner(owner.pid, WrittenAt(fd)) : owner.stale;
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
  // A lock directory this user may not write takes no temporary file (below): the device is
  // then held without a lock file.
  const std::string lockPath = LockPathFor(device);
  char content[16];
  std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(ThisProcess()));
  const std::string made = WriteTemporary(content);
  if (made.empty()) return "";  // a directory that takes no lock: go without one
  std::string busy = "in use (lock file " + lockPath + " keeps coming back)";
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (::link(made.c_str(), lockPath.c_str()) == 0) {
      path_ = lockPath;
      busy.clear();
      break;
    }
    if (errno != EEXIST) {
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
  ::unlink(made.c_str());
  return busy;
}

void DeviceLock::Release() {
  if (path_.empty()) return;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const bool ours = ReadOwner(fd).pid == ThisProcess();
    ::close(fd);
    if (ours) ::unlink(path_.c_str());
  }
  path_.clear();
}

}  // namespace cw
