#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/runtime_error.h"

namespace cw {

namespace {

[[noreturn]] void Fail(int err, const std::string& subject, bool lastComponent = true) {
  throw RuntimeError(ErrorNumberForErrno(err, lastComponent), subject);
}

// Closes a descriptor on every way out of a file operation.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting a failure (a delayed write error shows up here).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

void WriteAll(int fd, std::string_view bytes, const std::string& subject) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, subject);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Makes a rename or a new directory entry durable.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

class PosixRandomAccessFile : public RandomAccessFile {
 public:
  PosixRandomAccessFile(int fd, std::string subject) : fd_(fd), subject_(std::move(subject)) {}

  int64_t Length() override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) Fail(errno, subject_);
    return st.st_size;
  }

  std::string ReadAt(int64_t offset, size_t size) override {
    std::string data(size, '\0');
    size_t done = 0;
    while (done < size) {
      const ssize_t n =
          ::pread(fd_.get(), data.data() + done, size - done, offset + static_cast<int64_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno, subject_);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
  }

  void WriteAt(int64_t offset, std::string_view data) override {
    const int64_t before = Length();
    const ssize_t n = ::pwrite(fd_.get(), data.data(), data.size(), offset);
    if (n < 0 || static_cast<size_t>(n) != data.size() || ::fdatasync(fd_.get()) != 0) {
      const int err = n < 0 ? errno : (static_cast<size_t>(n) != data.size() ? ENOSPC : errno);
      // A record that could not be written whole must not leave the file longer.
      if (Length() > before) (void)!::ftruncate(fd_.get(), before);
      Fail(err, subject_);
    }
  }

 private:
  Descriptor fd_;
  std::string subject_;
};

}  // namespace

PosixFileSystem::PosixFileSystem() {
  lookup_.kind = [](const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.empty() ? "." : hostPath.c_str(), &st) != 0) return EntryKind::kMissing;
    return S_ISDIR(st.st_mode) ? EntryKind::kDirectory : EntryKind::kFile;
  };
  lookup_.list = [](const std::string& hostDir) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(hostDir.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
    }
    return names;
  };
  lookup_.drive = [](char drive) -> std::optional<std::string> {
    const char* value = std::getenv(DriveVariable(drive).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

ResolvedPath PosixFileSystem::Resolve(std::string_view path) {
  return ResolveDosPath(path, lookup_);
}

std::string PosixFileSystem::HostPath(std::string_view path) {
  return Resolve(path).hostPath;
}

bool PosixFileSystem::FileExists(std::string_view path) {
  try {
    return Resolve(path).exists;
  } catch (const RuntimeError&) {
    return false;
  }
}

std::string PosixFileSystem::ReadFile(std::string_view path) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.exists) throw RuntimeError(kFileNotFound, subject);
  Descriptor fd(::open(resolved.hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail(errno, subject);
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, subject);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

void PosixFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  Descriptor fd(::open(resolved.hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) Fail(errno, subject);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) Fail(errno, subject);
  try {
    WriteAll(fd.get(), bytes, subject);
    if (::fdatasync(fd.get()) != 0) Fail(errno, subject);
  } catch (const RuntimeError&) {
    // Take back a partial append, so that no torn line is left behind.
    (void)!::ftruncate(fd.get(), st.st_size);
    throw;
  }
  if (fd.Close() != 0) Fail(errno, subject);
  if (!resolved.exists) SyncDirectory(DirectoryOf(resolved.hostPath));
}

void PosixFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  Descriptor fd(::open(resolved.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) Fail(errno, subject);
  WriteAll(fd.get(), bytes, subject);
  if (::fsync(fd.get()) != 0) Fail(errno, subject);
  if (fd.Close() != 0) Fail(errno, subject);
}

void PosixFileSystem::RenameFile(std::string_view from, std::string_view to) {
  const ResolvedPath source = Resolve(from);
  if (!source.exists) throw RuntimeError(kFileNotFound, std::string(from));
  const ResolvedPath target = Resolve(to);
  // A file being replaced keeps its permissions.
  struct stat st;
  if (target.exists && ::stat(target.hostPath.c_str(), &st) == 0) {
    (void)::chmod(source.hostPath.c_str(), st.st_mode & 07777);
  }
  if (::rename(source.hostPath.c_str(), target.hostPath.c_str()) != 0) Fail(errno, std::string(to));
  SyncDirectory(DirectoryOf(target.hostPath));
}

void PosixFileSystem::RemoveFile(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.exists) throw RuntimeError(kFileNotFound, std::string(path));
  if (::unlink(resolved.hostPath.c_str()) != 0) Fail(errno, std::string(path));
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::OpenRandom(std::string_view path) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  const int fd = ::open(resolved.hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno, subject);
  return std::make_unique<PosixRandomAccessFile>(fd, subject);
}

}  // namespace cw
