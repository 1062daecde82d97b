#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix/hang_up_signal.h"

namespace cw {

namespace {

NodeType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return NodeType::kRegular;
  if (S_ISDIR(mode)) return NodeType::kDirectory;
  if (S_ISLNK(mode)) return NodeType::kSymlink;
  if (S_ISCHR(mode)) return NodeType::kCharacterDevice;
  return NodeType::kOther;
}

FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  status.type = TypeOf(st.st_mode);
  status.size = st.st_size;
  status.mode = st.st_mode & 07777;
  status.uid = st.st_uid;
  status.gid = st.st_gid;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  return status;
}

// Runs a system call again when a signal interrupted it.
template <class Call>
auto Retried(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

int ErrnoOr0(long result) {
  return result < 0 ? errno : 0;
}

// The monotonic clock as the kernel keeps it, asked without the C library, so that a tool
// that fakes the process's clocks (libfaketime freezing or speeding up time for a test)
// cannot stretch a real-time bound; and as the process sees it, which such a tool may speed
// up.
double RealSeconds() {
  timespec now{};
  ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double SeenSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Arms the real-time interval timer (the kernel's, not a faked one) to fire once after
// `seconds`.
void ArmTimer(double seconds) {
  itimerval timer{};
  const auto micros = static_cast<long long>(seconds * 1e6) + 1;
  timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
  ::syscall(SYS_setitimer, ITIMER_REAL, &timer, nullptr);
}

void OnAlarm(int) {}

// Waits for a lock with F_OFD_SETLKW: the process sleeps in the kernel until the lock is
// free, a signal comes or the timer ends the wait, polling nothing. The wait lasts `seconds`
// of real time at most, or of the process's own clock when a test tool runs that faster (the
// earlier of the two); the timer is set again after every signal, so that none that came
// just before the wait began can leave it without an end. A hang-up ends it at once with
// ECANCELED.
int WaitForLock(int fd, struct flock& lock, double seconds) {
  struct sigaction alarm {};
  alarm.sa_handler = OnAlarm;  // no SA_RESTART: the signal ends the wait with EINTR
  sigemptyset(&alarm.sa_mask);
  struct sigaction previous {};
  if (::sigaction(SIGALRM, &alarm, &previous) != 0) return errno;
  const double realStart = RealSeconds();
  const double seenStart = SeenSeconds();
  int result = EINTR;
  while (result == EINTR) {
    if (gHangUpSignal != 0) {
      result = ECANCELED;
      break;
    }
    const double realElapsed = RealSeconds() - realStart;
    const double seenElapsed = SeenSeconds() - seenStart;
    if (realElapsed >= seconds || seenElapsed >= seconds) {
      result = ETIMEDOUT;
      break;
    }
    // The next look: when the real bound is due, or sooner when the process's clock runs
    // faster than the real one (its bound then comes first).
    double next = seconds - realElapsed;
    if (realElapsed > 0.01 && seenElapsed > realElapsed) {
      next = std::min(next, (seconds - seenElapsed) * realElapsed / seenElapsed);
    } else if (realElapsed <= 0.01) {
      next = std::min(next, 0.05);  // soon enough to see how fast the process's clock runs
    }
    ArmTimer(std::max(next, 0.001));
    result = ::fcntl(fd, F_OFD_SETLKW, &lock) == 0 ? 0 : errno;
  }
  const itimerval off{};
  ::syscall(SYS_setitimer, ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  return result;
}

class PosixOpenFile : public OpenFile {
 public:
  explicit PosixOpenFile(int fd) : fd_(fd) {}
  ~PosixOpenFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Read(char* buffer, size_t size, size_t& done) override {
    const ssize_t n = Retried([&] { return ::read(fd_, buffer, size); });
    done = n > 0 ? static_cast<size_t>(n) : 0;
    return ErrnoOr0(n);
  }
  int ReadAt(int64_t offset, char* buffer, size_t size, size_t& done) override {
    const ssize_t n = Retried([&] { return ::pread(fd_, buffer, size, offset); });
    done = n > 0 ? static_cast<size_t>(n) : 0;
    return ErrnoOr0(n);
  }
  int Write(std::string_view bytes, size_t& done) override {
    const ssize_t n = Retried([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    done = n > 0 ? static_cast<size_t>(n) : 0;
    return ErrnoOr0(n);
  }
  int WriteAt(int64_t offset, std::string_view bytes, size_t& done) override {
    const ssize_t n = Retried([&] { return ::pwrite(fd_, bytes.data(), bytes.size(), offset); });
    done = n > 0 ? static_cast<size_t>(n) : 0;
    return ErrnoOr0(n);
  }
  int Position(int64_t& offset) override {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    offset = at;
    return ErrnoOr0(at);
  }
  int Status(FileStatus& status) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    status = StatusOf(st);
    return 0;
  }
  int Truncate(int64_t length) override {
    return ErrnoOr0(Retried([&] { return ::ftruncate(fd_, length); }));
  }
  int Sync() override {
    return ErrnoOr0(Retried([&] { return ::fsync(fd_); }));
  }
  int SyncData() override {
    return ErrnoOr0(Retried([&] { return ::fdatasync(fd_); }));
  }
  int ChangeMode(uint32_t mode) override { return ErrnoOr0(::fchmod(fd_, mode)); }
  int ChangeOwner(uint32_t uid, uint32_t gid) override { return ErrnoOr0(::fchown(fd_, uid, gid)); }
  int LockRange(int64_t offset, int64_t length, double waitSeconds) override {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return 0;
    const int err = errno == EACCES ? EAGAIN : errno;
    if (err != EAGAIN || waitSeconds <= 0) return err;
    return WaitForLock(fd_, lock, waitSeconds);
  }
  int UnlockRange(int64_t offset, int64_t length) override {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    return ErrnoOr0(::fcntl(fd_, F_OFD_SETLK, &lock));
  }
  int RealPath(std::string& path) override {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<size_t>(n));
    path = std::move(target);
    return 0;
  }
  int Link(const std::string& hostPath) override {
    // Through the descriptor's entry in /proc, which linkat() follows to the file itself;
    // unlike AT_EMPTY_PATH this needs no privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hostPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    const int err = errno;
    // Without /proc mounted the file cannot be named this way.
    if (err == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return EOPNOTSUPP;
    return err;
  }
  int Close() override {
    const int result = ::close(fd_);
    fd_ = -1;
    // Linux closes the descriptor even when close() is interrupted.
    return result == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

PosixFileSystem::PosixFileSystem() {
  lookup_.kind = [](const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.empty() ? "." : hostPath.c_str(), &st) != 0) return EntryKind::kMissing;
    return S_ISDIR(st.st_mode) ? EntryKind::kDirectory : EntryKind::kFile;
  };
  lookup_.list = [](const std::string& hostDir, const std::function<void(std::string_view)>& each) {
    // getdents64 into a small buffer rather than readdir(), whose 32 kB buffer a door would
    // dirty for the rest of its visit in a host directory of many nodes' files.
    const int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(dirent64) char buffer[2048];
    for (;;) {
      const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") each(name);
        at += entry->d_reclen;
      }
    }
    ::close(fd);
  };
  lookup_.drive = [](char drive) -> std::optional<std::string> {
    const char* value = std::getenv(DriveVariable(drive).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

ResolvedPath PosixFileSystem::Resolve(std::string_view path) {
  ResolvedPath resolved = ResolveDosPath(path, lookup_);
  if (!resolved.hostPath.empty() && resolved.hostPath[0] != '/') {
    if (char* cwd = ::getcwd(nullptr, 0)) {
      std::string dir(cwd);
      std::free(cwd);
      if (resolved.hostPath == ".") {
        resolved.hostPath = dir;
      } else {
        resolved.hostPath = (dir == "/" ? "" : dir) + "/" + resolved.hostPath;
      }
    }
  }
  return resolved;
}

int PosixFileSystem::Open(const std::string& hostPath, unsigned flags, uint32_t createMode,
                          std::unique_ptr<OpenFile>& file) {
  int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if ((flags & kOpenRead) && (flags & kOpenWrite)) {
    oflags |= O_RDWR;
  } else if (flags & kOpenWrite) {
    oflags |= O_WRONLY;
  } else {
    oflags |= O_RDONLY;
  }
  if (flags & kOpenAppend) oflags |= O_APPEND;
  if (flags & kOpenCreate) oflags |= O_CREAT;
  if (flags & kOpenExclusive) oflags |= O_EXCL;
  if (flags & kOpenNoFollow) oflags |= O_NOFOLLOW;
  const int fd = Retried([&] { return ::open(hostPath.c_str(), oflags, createMode); });
  if (fd < 0) return errno;
  // Non-blocking only for the open itself (a named pipe planted at the name must not hang
  // the program); regular files ignore it. F_SETFL takes the status flags alone, so the
  // flags of the open serve without asking for them.
  ::fcntl(fd, F_SETFL, oflags & ~O_NONBLOCK);
  file = std::make_unique<PosixOpenFile>(fd);
  return 0;
}

int PosixFileSystem::CreateUnnamed(const std::string& hostDir, uint32_t createMode,
                                   std::unique_ptr<OpenFile>& file) {
  const int fd = Retried([&] {
    return ::open(hostDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, createMode);
  });
  if (fd < 0) return errno;
  file = std::make_unique<PosixOpenFile>(fd);
  return 0;
}

int PosixFileSystem::PathStatus(const std::string& hostPath, FileStatus& status) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return errno;
  status = StatusOf(st);
  return 0;
}

int PosixFileSystem::LinkStatus(const std::string& hostPath, FileStatus& status) {
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0) return errno;
  status = StatusOf(st);
  return 0;
}

int PosixFileSystem::Unlink(const std::string& hostPath) {
  return ErrnoOr0(::unlink(hostPath.c_str()));
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ErrnoOr0(::rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::SyncDirectory(const std::string& hostDir) {
  const int fd = Retried(
      [&] { return ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return errno;
  const int err = ErrnoOr0(Retried([&] { return ::fsync(fd); }));
  ::close(fd);
  return err;
}

bool PosixFileSystem::DriveAssigned(char drive) {
  const char* value = std::getenv(DriveVariable(drive).c_str());
  return value != nullptr && *value != '\0';
}

bool PosixFileSystem::RunsAsRoot() {
  return ::geteuid() == 0;
}

bool PosixFileSystem::InsideBoard(const std::string& realPath) {
  auto within = [&](const char* dir) {
    char* real = ::realpath(dir, nullptr);
    if (real == nullptr) return false;
    const std::string base(real);
    std::free(real);
    if (base == "/") return true;
    return realPath == base ||
           (realPath.size() > base.size() && realPath.compare(0, base.size(), base) == 0 &&
            realPath[base.size()] == '/');
  };
  bool anyDrive = false;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const char* value = std::getenv(DriveVariable(drive).c_str());
    if (value == nullptr || *value == '\0') continue;
    anyDrive = true;
    if (within(value)) return true;
  }
  // Without a drive variable every drive stands for /.
  return !anyDrive || within(".");
}

}  // namespace cw
