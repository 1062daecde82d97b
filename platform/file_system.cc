#include "platform/file_system.h"

#include <cerrno>

#include "platform/file_failure.h"
#include "platform/file_replacement.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// How often an open starts again when the name stopped standing for the file it opened
// (another program replaced or removed the file while this one waited for its lock).
constexpr int kOpenAttempts = 3;

constexpr size_t kReadChunk = 8192;

void CheckStatus(int err, const std::string& subject, const std::string& hostPath) {
  if (err != 0) ThrowSystemError(err, subject, hostPath);
}

std::string SecondsText(double seconds) {
  const auto tenths = static_cast<long>(seconds * 10 + 0.5);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + (tenths == 10 ? " second" : " seconds");
}

}  // namespace

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool LockUnsupported(int err) {
  // EBADF: a network file system that emulates flock() with fcntl() locks, which a file
  // opened for reading alone cannot take.
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL || err == EBADF;
}

bool UnnamedUnsupported(int err) {
  // EISDIR: a kernel without O_TMPFILE opens the directory itself, which cannot be written.
  // EPERM: a file system that keeps no second names (hard links).
  return err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL || err == EPERM;
}

bool SyncUnsupported(int err) {
  return err == EINVAL;
}

void FileSystem::CheckRegularFile(OpenFile& file, const std::string& subject,
                                  const std::string& hostPath, bool deviceToo) {
  FileStatus status;
  CheckStatus(file.Status(status), subject, hostPath);
  if (status.type == NodeType::kRegular) return;
  if (deviceToo && status.type == NodeType::kCharacterDevice) return;
  ThrowFileError(kPathFileAccessError, subject, hostPath,
                 status.type == NodeType::kDirectory ? SystemReason(EISDIR) : "not a regular file");
}

int FileSystem::WriteAll(OpenFile& file, std::string_view bytes, size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    size_t done = 0;
    if (const int err = file.Write(bytes.substr(written), done); err != 0) return err;
    if (done == 0) return ENOSPC;  // a write that takes nothing and gives no reason
    written += done;
  }
  return 0;
}

// --- InputFile ---

InputFile::InputFile(std::unique_ptr<OpenFile> file, std::string subject, std::string hostPath)
    : owned_(std::move(file)),
      file_(*owned_),
      subject_(std::move(subject)),
      hostPath_(std::move(hostPath)) {}

InputFile::InputFile(OpenFile& file, std::string subject, std::string hostPath)
    : file_(file), subject_(std::move(subject)), hostPath_(std::move(hostPath)) {}

size_t InputFile::Read(char* buffer, size_t size) {
  size_t done = 0;
  CheckStatus(file_.Read(buffer, size, done), subject_, hostPath_);
  return done;
}

int64_t InputFile::Length() {
  FileStatus status;
  CheckStatus(file_.Status(status), subject_, hostPath_);
  return status.size;
}

// --- RandomAccessFile ---

RandomAccessFile::RandomAccessFile(std::unique_ptr<OpenFile> file, std::string subject,
                                   std::string hostPath)
    : file_(std::move(file)), subject_(std::move(subject)), hostPath_(std::move(hostPath)) {}

int64_t RandomAccessFile::Length() {
  FileStatus status;
  CheckStatus(file_->Status(status), subject_, hostPath_);
  return status.size;
}

std::string RandomAccessFile::ReadAt(int64_t offset, size_t size) {
  std::string data(size, '\0');
  size_t total = 0;
  while (total < size) {
    size_t done = 0;
    CheckStatus(file_->ReadAt(offset + static_cast<int64_t>(total), data.data() + total,
                              size - total, done),
                subject_, hostPath_);
    if (done == 0) break;
    total += done;
  }
  data.resize(total);
  return data;
}

void RandomAccessFile::WriteAt(int64_t offset, std::string_view data) {
  size_t total = 0;
  while (total < data.size()) {
    size_t done = 0;
    const int err = file_->WriteAt(offset + static_cast<int64_t>(total), data.substr(total), done);
    if (err != 0) ThrowSystemError(err, subject_, hostPath_);
    if (done == 0) ThrowSystemError(ENOSPC, subject_, hostPath_);
    total += done;
  }
  written_ = true;
  if (const int err = file_->SyncData(); err != 0 && !SyncUnsupported(err)) {
    ThrowFileError(ErrorNumberForErrno(err, true), subject_, hostPath_,
                   "the record was written but may not be on the disk: " + SystemReason(err));
  }
}

void RandomAccessFile::Close() {
  if (!file_) return;
  const int err = file_->Close();
  file_.reset();
  if (err != 0 && written_) {
    ThrowFileError(ErrorNumberForErrno(err, true), subject_, hostPath_,
                   "the record was written but may not be on the disk: " + SystemReason(err));
  }
}

// --- FileSystem ---

std::string FileSystem::HostPath(std::string_view path) {
  return Resolve(path).hostPath;
}

bool FileSystem::FileExists(std::string_view path) {
  try {
    return Resolve(path).exists;
  } catch (const RuntimeError&) {
    return false;
  }
}

std::unique_ptr<InputFile> FileSystem::OpenInput(std::string_view path) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  const std::string& hostPath = resolved.hostPath;
  std::unique_ptr<OpenFile> file;
  const int err = resolved.exists ? Open(hostPath, kOpenRead, 0, file) : ENOENT;
  CheckStatus(err, subject, hostPath);
  CheckRegularFile(*file, subject, hostPath, false);
  return std::make_unique<InputFile>(std::move(file), subject, hostPath);
}

std::string FileSystem::ReadFile(std::string_view path) {
  const std::unique_ptr<InputFile> input = OpenInput(path);
  std::string content;
  char buffer[kReadChunk];
  while (const size_t done = input->Read(buffer, sizeof buffer)) content.append(buffer, done);
  return content;
}

int FileSystem::OpenOrCreate(const std::string& subject, const std::string& hostPath,
                             unsigned flags, std::unique_ptr<OpenFile>& file, bool& created) {
  created = false;
  int err = Open(hostPath, flags, 0, file);
  if (err != ENOENT) return err;
  // Created exclusively, so that a link standing at the name is never followed to create a
  // file somewhere else.
  err = Open(hostPath, flags | kOpenCreate | kOpenExclusive, 0666, file);
  created = err == 0;
  if (err == EEXIST) CheckNoDanglingLink(subject, hostPath);
  return err;
}

void FileSystem::CheckNoDanglingLink(const std::string& subject, const std::string& hostPath) {
  FileStatus link;
  FileStatus target;
  if (LinkStatus(hostPath, link) == 0 && link.type == NodeType::kSymlink &&
      PathStatus(hostPath, target) == ENOENT) {
    ThrowFileError(kFileNotFound, subject, hostPath,
                   "a symbolic link stands there that names no file");
  }
}

int FileSystem::CreateHolding(const std::string& subject, const std::string& hostPath,
                              std::string_view bytes) {
  const std::string hostDir = DirectoryOf(hostPath);
  std::unique_ptr<OpenFile> file;
  int err = CreateUnnamed(hostDir, 0666, file);
  if (UnnamedUnsupported(err)) return kNoUnnamedFiles;
  CheckStatus(err, subject, hostPath);
  // Locked before it has a name, so that another Charmwright program's append to it waits
  // until this one is done; nobody else can hold the lock yet.
  if (err = file->LockRange(0, 0, 0); LockUnsupported(err)) err = 0;
  CheckStatus(err, subject, hostPath);
  // Written from its start, whole, and on the disk before any name shows it. A failure so
  // far leaves nothing: the file goes away with its descriptor.
  size_t written = 0;
  while (err == 0 && written < bytes.size()) {
    size_t done = 0;
    err = file->WriteAt(static_cast<int64_t>(written), bytes.substr(written), done);
    if (err == 0 && done == 0) err = ENOSPC;
    written += done;
  }
  if (err == 0) {
    err = file->SyncData();
    if (SyncUnsupported(err)) err = 0;
  }
  CheckStatus(err, subject, hostPath);
  err = file->Link(hostPath);
  if (err == EEXIST) {
    CheckNoDanglingLink(subject, hostPath);
    return EEXIST;
  }
  if (UnnamedUnsupported(err)) return kNoUnnamedFiles;
  CheckStatus(err, subject, hostPath);
  err = SyncDirectory(hostDir);
  if (err != 0 && !SyncUnsupported(err)) {
    TakeBack(*file, hostPath, written, static_cast<int64_t>(written), true);
    ThrowSystemError(err, subject, hostPath);
  }
  CheckStatus(file->Close(), subject, hostPath);
  return 0;
}

int FileSystem::LockOpened(OpenFile& file, const std::string& hostPath, bool lock) {
  if (lock) {
    const int err = file.LockRange(0, 0, lockWait_);
    if (err != 0 && !LockUnsupported(err)) return err;
  }
  FileStatus opened;
  FileStatus named;
  if (const int err = file.Status(opened); err != 0) return err;
  const int err = PathStatus(hostPath, named);
  if (err == ENOENT || (err == 0 && !named.SameFile(opened))) return kNameChanged;
  return err;
}

void FileSystem::ThrowLockFailure(int err, const std::string& subject,
                                  const std::string& hostPath) const {
  if (err == ETIMEDOUT) {
    ThrowFileError(kPathFileAccessError, subject, hostPath,
                   "another program kept the file locked for " + SecondsText(lockWait_));
  }
  if (err == kNameChanged) {
    ThrowFileError(kPathFileAccessError, subject, hostPath,
                   "other programs kept replacing or removing the file");
  }
  ThrowSystemError(err, subject, hostPath);
}

void FileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  const std::string subject(path);
  const std::string hostPath = Resolve(path).hostPath;
  std::unique_ptr<OpenFile> file;
  bool created = false;
  int err = kNameChanged;
  for (int attempt = 0; attempt < kOpenAttempts && err == kNameChanged; ++attempt) {
    err = Open(hostPath, kOpenWrite | kOpenAppend, 0, file);
    if (err == ENOENT) {
      err = CreateHolding(subject, hostPath, bytes);
      if (err == 0) return;
      // Without files that get their name afterwards: created empty, then appended to.
      if (err == kNoUnnamedFiles) {
        err = OpenOrCreate(subject, hostPath, kOpenWrite | kOpenAppend, file, created);
      }
    }
    if (err == EEXIST) {
      err = kNameChanged;  // created by another program meanwhile: open that one
      continue;
    }
    CheckStatus(err, subject, hostPath);
    // A device such as /dev/null is a sysop's way of keeping no log.
    CheckRegularFile(*file, subject, hostPath, true);
    err = LockOpened(*file, hostPath, true);
  }
  if (err != 0) ThrowLockFailure(err, subject, hostPath);

  // One write of the whole entry; only a short write is followed by the rest, which tells
  // why the first stopped.
  size_t written = 0;
  err = WriteAll(*file, bytes, written);
  int64_t end = -1;
  if (written > 0 && file->Position(end) != 0) end = -1;
  // The entry is whole in the file: the next program's append need not wait for this one's
  // flush (with many nodes at once, flushes one after another under the lock would make
  // every append wait for all the others' disk writes).
  if (err == 0) (void)file->UnlockRange(0, 0);
  if (err == 0) {
    err = file->SyncData();
    if (SyncUnsupported(err)) err = 0;
  }
  if (err == 0 && created) {
    err = SyncDirectory(DirectoryOf(hostPath));
    if (SyncUnsupported(err)) err = 0;
  }
  if (err != 0) {
    // Whether the file still ends with this entry is asked under the lock again, so that no
    // other Charmwright program appends between the look and the take-back. A lock that
    // cannot be had again leaves the entry, which is whole.
    const int relock = written > 0 ? file->LockRange(0, 0, lockWait_) : 0;
    if (relock == 0 || LockUnsupported(relock)) TakeBack(*file, hostPath, written, end, created);
    ThrowSystemError(err, subject, hostPath);
  }
  CheckStatus(file->Close(), subject, hostPath);
}

void FileSystem::TakeBack(OpenFile& file, const std::string& hostPath, size_t written, int64_t end,
                          bool created) {
  FileStatus now;
  if (file.Status(now) != 0) return;
  // Bytes that another program appended after this program's must stay, and with them this
  // program's, which cannot be cut out from under them.
  if (written > 0 && now.size != end) return;
  const int64_t start = written > 0 ? end - static_cast<int64_t>(written) : now.size;
  if (created && start == 0) {
    FileStatus named;
    if (LinkStatus(hostPath, named) == 0 && named.SameFile(now) && Unlink(hostPath) == 0) {
      (void)SyncDirectory(DirectoryOf(hostPath));
      return;
    }
  }
  if (written > 0 && file.Truncate(start) == 0) (void)file.SyncData();
}

std::unique_ptr<Replacement> FileSystem::BeginReplace(std::string_view path,
                                                      std::string_view temporaryPath) {
  // The file first: a failure names it rather than its temporary file.
  std::string hostPath = Resolve(path).hostPath;
  std::string temporaryHostPath = Resolve(temporaryPath).hostPath;
  std::unique_ptr<Replacement> replacement(
      new Replacement(*this, std::string(path), std::move(hostPath), std::string(temporaryPath),
                      std::move(temporaryHostPath)));
  replacement->OpenTarget();
  return replacement;
}

void FileSystem::ReplaceFile(std::string_view path, std::string_view bytes) {
  const std::unique_ptr<Replacement> replacement = BeginReplace(path, TemporaryNameFor(path));
  replacement->Write(bytes);
  replacement->Commit();
}

std::string FileSystem::TemporaryNameFor(std::string_view path) {
  return std::string(path) + ".$$$";
}

std::unique_ptr<RandomAccessFile> FileSystem::OpenRandom(std::string_view path) {
  const std::string subject(path);
  const std::string hostPath = Resolve(path).hostPath;
  std::unique_ptr<OpenFile> file;
  bool created = false;
  int err = OpenOrCreate(subject, hostPath, kOpenRead | kOpenWrite, file, created);
  if (err == EEXIST) err = Open(hostPath, kOpenRead | kOpenWrite, 0, file);
  CheckStatus(err, subject, hostPath);
  CheckRegularFile(*file, subject, hostPath, false);
  if (created) {
    err = SyncDirectory(DirectoryOf(hostPath));
    if (err != 0 && !SyncUnsupported(err)) ThrowSystemError(err, subject, hostPath);
  }
  return std::make_unique<RandomAccessFile>(std::move(file), subject, hostPath);
}

LockAttempt FileSystem::TryLock(std::string_view path, unsigned flags,
                                int (*lock)(OpenFile&, int64_t, int64_t), int64_t offset,
                                int64_t length) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  std::unique_ptr<OpenFile> file;
  const int opened = resolved.exists ? Open(resolved.hostPath, flags, 0, file) : ENOENT;
  if (opened == ENOENT) return {LockState::kNoFile, nullptr};
  CheckStatus(opened, subject, resolved.hostPath);
  CheckRegularFile(*file, subject, resolved.hostPath, false);
  const int err = lock(*file, offset, length);
  if (err == 0) return {LockState::kHeld, std::make_unique<FileLock>(std::move(file))};
  if (err == EAGAIN || err == EWOULDBLOCK || err == EACCES) return {LockState::kBusy, nullptr};
  if (LockUnsupported(err)) return {LockState::kUnsupported, nullptr};
  ThrowSystemError(err, subject, resolved.hostPath);
}

LockAttempt FileSystem::LockFile(std::string_view path) {
  return TryLock(
      path, kOpenRead, [](OpenFile& file, int64_t, int64_t) { return file.LockWhole(); }, 0, 0);
}

LockAttempt FileSystem::LockRecords(std::string_view path, int64_t offset, int64_t length) {
  return TryLock(
      path, kOpenRead | kOpenWrite,
      [](OpenFile& file, int64_t from, int64_t count) { return file.LockRange(from, count, 0); },
      offset, length);
}

}  // namespace cw
