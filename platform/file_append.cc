// Appending to a host file: one whole entry under the file's span of its directory's lock
// file, flushed after the lock is given back, and taken back on a failure only while the file
// still ends with it.
#include <cerrno>

#include "platform/file_failure.h"
#include "platform/file_system.h"

namespace cw {

void FileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  const std::string subject(path);
  NameToOpen name = NameFor(path, true);
  // Held until the entry is whole, and taken again for a take-back: no other Charmwright
  // program appends meanwhile.
  const std::unique_ptr<FileLock> lock = LockForChange(subject, name.hostPath);
  std::unique_ptr<OpenFile> file;
  bool created = false;
  int err = OpenNamed(path, name, [&](const std::string& at) {
    return OpenExisting(subject, at, kOpenWrite | kOpenAppend, true, file);
  });
  const std::string& hostPath = name.hostPath;
  if (err == ENOENT) {
    bool filled = false;
    err = CreateFile(subject, hostPath, bytes, std::nullopt, true, file, filled);
    if (err == 0 && filled) {
      CheckStatus(file->Close(), subject, hostPath);
      return;
    }
    created = err == 0;
    // Created by another program (the host) meanwhile: the entry goes into that one.
    if (err == EEXIST) err = OpenExisting(subject, hostPath, kOpenWrite | kOpenAppend, true, file);
  }
  CheckStatus(err, subject, hostPath);

  // One write of the whole entry; only a short write is followed by the rest, which tells
  // why the first stopped.
  size_t written = 0;
  err = WriteAll(*file, bytes, written);
  // The entry is whole in the file: the next program's append need not wait for this one's
  // flush (with many nodes at once, flushes one after another under the lock would make
  // every append wait for all the others' disk writes).
  if (err == 0 && lock) lock->Release();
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
    int relock = 0;
    if (lock && written > 0) relock = lock->Retake(lockWait_);
    // Where this program's bytes end: its own offset, which no later append by anyone moves.
    int64_t end = -1;
    if (written > 0 && file->Position(end) != 0) end = -1;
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

}  // namespace cw
