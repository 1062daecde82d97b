#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/lock_wait.h"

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

class PosixOpenFile : public OpenFile {
 public:
  explicit PosixOpenFile(int fd) : fd_(fd) {}
  // Knowing what fstat() said right after the open, which Status() answers until this
  // program changes the file.
  PosixOpenFile(int fd, const struct stat& st) : fd_(fd), known_(StatusOf(st)) {}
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
    known_.reset();
    const ssize_t n = Retried([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    done = n > 0 ? static_cast<size_t>(n) : 0;
    return ErrnoOr0(n);
  }
  int WriteAt(int64_t offset, std::string_view bytes, size_t& done) override {
    known_.reset();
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
    if (known_) {
      status = *known_;
      return 0;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    status = StatusOf(st);
    return 0;
  }
  int Truncate(int64_t length) override {
    known_.reset();
    return ErrnoOr0(Retried([&] { return ::ftruncate(fd_, length); }));
  }
  int Sync() override {
    return ErrnoOr0(Retried([&] { return ::fsync(fd_); }));
  }
  int SyncData() override {
    return ErrnoOr0(Retried([&] { return ::fdatasync(fd_); }));
  }
  int ChangeMode(uint32_t mode) override {
    known_.reset();
    return ErrnoOr0(::fchmod(fd_, mode));
  }
  int ChangeOwner(uint32_t uid, uint32_t gid) override {
    known_.reset();
    return ErrnoOr0(::fchown(fd_, uid, gid));
  }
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
    known_.reset();  // its count of names changes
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
  std::optional<FileStatus> known_;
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

namespace {

// `hostPath` from the current directory, when it is relative.
std::string Absolute(std::string hostPath) {
  if (!hostPath.empty() && hostPath[0] == '/') return hostPath;
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return hostPath;
  const std::string dir(cwd);
  std::free(cwd);
  if (hostPath == ".") return dir;
  return (dir == "/" ? "" : dir) + "/" + hostPath;
}

}  // namespace

ResolvedPath PosixFileSystem::Resolve(std::string_view path) {
  // A path that named something once names the same again: a visit resolves each host path
  // once. What did not exist is looked for again every time. Only the spelling is kept: every
  // open still refuses what it must (a link planted since, anything but a regular file).
  if (const auto known = resolved_.find(path); known != resolved_.end()) {
    return {known->second, true};
  }
  return LookAtSpelling(path, Absolute(SpellDosPath(path, lookup_.drive)));
}

ResolvedPath PosixFileSystem::LookAtSpelling(std::string_view path, std::string written) {
  // The spelling as written first: when it names what exists, as it nearly always does, one
  // look does for every component (and an exact spelling wins anyway).
  struct stat st;
  if (::stat(written.c_str(), &st) != 0) return ResolveAfterMiss(path);
  SpellingFound(path, written);
  return {std::move(written), true};
}

ResolvedPath PosixFileSystem::ResolveAfterMiss(std::string_view path) {
  ResolvedPath resolved = ResolveDosPath(path, lookup_);
  resolved.hostPath = Absolute(std::move(resolved.hostPath));
  if (resolved.exists) SpellingFound(path, resolved.hostPath);
  return resolved;
}

ResolvedPath PosixFileSystem::Spelling(std::string_view path, bool directoryFirst,
                                       bool& asWritten) {
  asWritten = false;
  if (const auto known = resolved_.find(path); known != resolved_.end()) {
    return {known->second, true};
  }
  std::string written = Absolute(SpellDosPath(path, lookup_.drive));
  if (directoryFirst && directories_.count(DirectoryOf(written)) == 0) {
    return LookAtSpelling(path, std::move(written));
  }
  asWritten = true;
  return {std::move(written), true};
}

void PosixFileSystem::SpellingFound(std::string_view path, const std::string& hostPath) {
  resolved_.emplace(std::string(path), hostPath);
  directories_.insert(DirectoryOf(hostPath));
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
  // What the file is, asked once: the file layer looks at that first thing after every open.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // Non-blocking only for the open itself (a named pipe planted at the name must not hang
  // the program); regular files ignore the flag, anything else is given its usual blocking
  // writes. F_SETFL takes the status flags alone, so the flags of the open serve.
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, oflags & ~O_NONBLOCK);
  file = std::make_unique<PosixOpenFile>(fd, st);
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
  if (!root_) root_ = ::geteuid() == 0;
  return *root_;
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
