// The programs' own lock file in a directory (kLockFileName) and the locks taken on its byte
// ranges: a node and a player for a visit, a file of the directory while it changes.
#include <cerrno>

#include "platform/file_failure.h"
#include "platform/file_system.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// Where each kind of span begins: a node's number, a record's number and a name's hash lie
// apart, so that no two kinds ever share a byte.
constexpr int64_t kRecordSpans = int64_t{1} << 16;
constexpr int64_t kFileSpans = int64_t{1} << 20;
constexpr uint32_t kFileSpanMask = (uint32_t{1} << 20) - 1;

// How often an open of the lock file starts again when another program made it meanwhile.
constexpr int kOpenAttempts = 3;

std::string SecondsText(double seconds) {
  const auto tenths = static_cast<long>(seconds * 10 + 0.5);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + (tenths == 10 ? " second" : " seconds");
}

// The lock file's DOS path beside the file `subject` names.
std::string LockSubjectBeside(const std::string& subject) {
  const size_t separator = subject.find_last_of("\\/:");
  return (separator == std::string::npos ? "" : subject.substr(0, separator + 1)) +
         std::string(kLockFileName);
}

// The lock file's DOS path in the DOS directory `directory`.
std::string LockFileIn(std::string_view directory) {
  std::string subject(directory);
  if (!subject.empty() && subject.find_last_of("\\/:") != subject.size() - 1) subject += '\\';
  return subject + std::string(kLockFileName);
}

}  // namespace

LockSpan NodeSpan(int node) {
  return {node < 0 ? 0 : node % kRecordSpans, 1};
}

LockSpan RecordSpan(int record) {
  return {kRecordSpans + (record < 0 ? 0 : record % kRecordSpans), 1};
}

LockSpan FileSpan(std::string_view name) {
  // FNV-1a: names that share a span only wait for each other, nothing more. Of the name in
  // capitals, as DOS knows it: a program that opens the file under the name as written and one
  // that found it under another letter case lock the same span.
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    hash *= 16777619u;
  }
  return {kFileSpans + static_cast<int64_t>(hash & kFileSpanMask), 1};
}

std::unique_ptr<OpenFile> FileSystem::OpenLockFileAt(const std::string& subject,
                                                     const std::string& hostPath) {
  std::unique_ptr<OpenFile> file;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int err = Open(hostPath, kOpenRead | kOpenWrite | kOpenNoFollow, 0, file);
    if (err == ELOOP) {
      ThrowFileError(kPermissionDenied, subject, hostPath,
                     "a symbolic link stands at the lock file's name");
    }
    // Only the programs' user, and its group where the group may write the directory too,
    // can open it, and so take its locks.
    auto groupWrites = [&] {
      FileStatus dir;
      return PathStatus(DirectoryOf(hostPath), dir) == 0 && (dir.mode & 0020) != 0;
    };
    if (err == 0) {
      const FileStatus found = CheckRegularFile(*file, subject, hostPath, false);
      // One found open to more (a sysop's chmod -R a+r, a copy made under another umask)
      // would let anyone who may read it hold a node, a player or a file's change: closed
      // to them again where this program may (it is the file's owner, or root).
      if ((found.mode & 0177) != 0) {
        const uint32_t allowed = (found.mode & 0070) != 0 && groupWrites() ? 0660 : 0600;
        if ((found.mode & ~allowed & 0777) != 0) (void)file->ChangeMode(found.mode & allowed);
      }
      return file;
    }
    if (err != ENOENT) ThrowSystemError(err, subject, hostPath);
    bool filled = false;
    err = CreateFile(subject, hostPath, "", groupWrites() ? 0660 : 0600, false, file, filled);
    if (err == 0) return file;
    if (err != EEXIST) ThrowSystemError(err, subject, hostPath);
  }
  ThrowFileError(kPathFileAccessError, subject, hostPath,
                 "other programs kept making and removing the lock file");
}

FileLock::FileLock(std::shared_ptr<OpenLockFile> lockFile, int64_t offset, int64_t length)
    : lockFile_(std::move(lockFile)), offset_(offset), length_(length) {
  lockFile_->held.insert({offset_, length_});
}

void FileLock::Release() {
  if (!held_) return;
  held_ = false;
  lockFile_->held.erase({offset_, length_});
  (void)lockFile_->file->UnlockRange(offset_, length_);
}

int FileLock::Retake(double waitSeconds) {
  if (held_) return 0;
  // Taken meanwhile by another part of this program: no wait could end.
  if (lockFile_->held.count({offset_, length_}) != 0) return ETIMEDOUT;
  const int err = lockFile_->file->LockRange(offset_, length_, waitSeconds);
  if (err == 0) {
    held_ = true;
    lockFile_->held.insert({offset_, length_});
  }
  return err;
}

std::shared_ptr<OpenLockFile> FileSystem::LockFileAt(const std::string& subject,
                                                     const std::string& hostPath) {
  if (const auto open = lockFiles_.find(hostPath); open != lockFiles_.end()) return open->second;
  auto lockFile = std::make_shared<OpenLockFile>();
  lockFile->file = OpenLockFileAt(subject, hostPath);
  lockFiles_.emplace(hostPath, lockFile);
  return lockFile;
}

std::unique_ptr<FileLock> FileSystem::LockForChange(const std::string& subject,
                                                    const std::string& hostPath) {
  const std::string lockPath = InDirectory(DirectoryOf(hostPath), kLockFileName);
  std::shared_ptr<OpenLockFile> lockFile;
  try {
    lockFile = LockFileAt(LockSubjectBeside(subject), lockPath);
  } catch (const RuntimeError& e) {
    // What failed is the change of this file; the lock file is why.
    throw RuntimeError(
        e.number(), subject, hostPath,
        "its directory's lock file " + lockPath + " cannot be opened: " + e.reason());
  }
  const LockSpan span = FileSpan(BaseName(hostPath));
  // Held by this program already (another file of the directory whose name shares the span):
  // no wait could end while this program waits.
  const int err = lockFile->held.count({span.offset, span.length}) != 0
                      ? ETIMEDOUT
                      : lockFile->file->LockRange(span.offset, span.length, lockWait_);
  if (err == 0) return std::make_unique<FileLock>(std::move(lockFile), span.offset, span.length);
  if (LockUnsupported(err)) return nullptr;
  ThrowLockFailure(err, subject, hostPath);
}

void FileSystem::ThrowLockFailure(int err, const std::string& subject,
                                  const std::string& hostPath) const {
  if (err == ETIMEDOUT) {
    ThrowFileError(kPathFileAccessError, subject, hostPath,
                   "another program kept the file locked for " + SecondsText(lockWait_));
  }
  if (err == ECANCELED) {
    if (interrupted_) interrupted_();
    ThrowFileError(kPathFileAccessError, subject, hostPath,
                   "the wait for another program's lock on the file was interrupted");
  }
  ThrowSystemError(err, subject, hostPath);
}

std::string FileSystem::LockFilePath(std::string_view directory) {
  // Only the directory counts: the lock file has this one spelling.
  return InDirectory(DirectoryOf(NameFor(LockFileIn(directory), true).hostPath), kLockFileName);
}

LockAttempt FileSystem::HoldLock(std::string_view directory, LockSpan span) {
  const std::string subject = LockFileIn(directory);
  const std::string hostPath = LockFilePath(directory);
  std::shared_ptr<OpenLockFile> lockFile = LockFileAt(subject, hostPath);
  if (lockFile->held.count({span.offset, span.length}) != 0) return {LockState::kBusy, nullptr};
  const int err = lockFile->file->LockRange(span.offset, span.length, 0);
  if (err == 0) {
    return {LockState::kHeld,
            std::make_unique<FileLock>(std::move(lockFile), span.offset, span.length)};
  }
  if (err == EAGAIN || err == EACCES) return {LockState::kBusy, nullptr};
  if (LockUnsupported(err)) return {LockState::kUnsupported, nullptr};
  ThrowSystemError(err, subject, hostPath);
}

}  // namespace cw
