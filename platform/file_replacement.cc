#include "platform/file_replacement.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_failure.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// The new content is written in pieces of this size at most, whatever its length.
constexpr size_t kWriteChunk = 8192;

}  // namespace

Replacement::Replacement(FileSystem& files, std::string subject, std::string hostPath,
                         std::string temporarySubject, std::string temporaryHostPath)
    : files_(files),
      subject_(std::move(subject)),
      hostPath_(std::move(hostPath)),
      temporarySubject_(std::move(temporarySubject)),
      temporaryHostPath_(std::move(temporaryHostPath)) {}

Replacement::~Replacement() {
  if (stage_ < Stage::kCommitted) RemoveTemporary();
}

void Replacement::OpenTarget() {
  // No other Charmwright program changes the file until this replacement is done.
  lock_ = files_.LockForChange(subject_, hostPath_);
  int err = files_.Open(hostPath_, kOpenRead, 0, old_);
  if (err == ENOENT) {
    old_.reset();
    return;
  }
  if (err != 0) ThrowSystemError(err, subject_, hostPath_);
  FileSystem::CheckRegularFile(*old_, subject_, hostPath_, false);
  if (const int status = old_->Status(oldStatus_); status != 0) {
    ThrowSystemError(status, subject_, hostPath_);
  }
  previous_ = std::make_unique<InputFile>(*old_, subject_, hostPath_);
}

void Replacement::CreateTemporary() {
  // Created exclusively, never through anything standing at the name. Whatever stands there
  // (a temporary file a crash left, a link) goes, the link itself and never what it names,
  // and the creation is tried once more; it then fails rather than follow anything put
  // there since.
  // Only this program can read it until it has the replaced file's permissions.
  const uint32_t mode = old_ ? 0600 : 0666;
  const unsigned flags = kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow;
  int err = files_.Open(temporaryHostPath_, flags, mode, temporary_);
  if (err == EEXIST) {
    if (const int removed = files_.Unlink(temporaryHostPath_); removed != 0 && removed != ENOENT) {
      ThrowSystemError(removed, temporarySubject_, temporaryHostPath_);
    }
    err = files_.Open(temporaryHostPath_, flags, mode, temporary_);
  }
  if (err != 0) ThrowSystemError(err, temporarySubject_, temporaryHostPath_);
  temporaryMade_ = true;
  // A new file gets what a file made in its directory should have (its owner, when running
  // as root); a replaced one, at Prepare(), what the old file had.
  if (!old_) {
    files_.Adopt(*temporary_, DirectoryOf(hostPath_), std::nullopt, temporarySubject_,
                 temporaryHostPath_);
  }
  err = temporary_->Status(temporaryStatus_);
  if (err != 0) ThrowSystemError(err, temporarySubject_, temporaryHostPath_);
  stage_ = Stage::kWriting;
}

void Replacement::Flush() {
  if (buffer_.empty()) return;
  size_t written = 0;
  const int err = FileSystem::WriteAll(*temporary_, buffer_, written);
  buffer_.clear();
  if (err != 0) ThrowSystemError(err, temporarySubject_, temporaryHostPath_);
}

void Replacement::Write(std::string_view bytes) {
  if (stage_ != Stage::kOpen && stage_ != Stage::kWriting) return;
  if (!temporary_) CreateTemporary();
  while (!bytes.empty()) {
    const size_t take = std::min(bytes.size(), kWriteChunk - buffer_.size());
    buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer_.size() == kWriteChunk) Flush();
  }
}

void Replacement::Prepare() {
  if (stage_ != Stage::kOpen && stage_ != Stage::kWriting) return;
  if (!temporary_) CreateTemporary();
  Flush();
  OpenFile& file = *temporary_;
  auto check = [&](int err) {
    if (err != 0) ThrowSystemError(err, temporarySubject_, temporaryHostPath_);
  };
  if (old_) {
    // The owner first: changing it may clear the set-id permission bits.
    if (files_.RunsAsRoot() &&
        (oldStatus_.uid != temporaryStatus_.uid || oldStatus_.gid != temporaryStatus_.gid)) {
      check(file.ChangeOwner(oldStatus_.uid, oldStatus_.gid));
    }
    check(file.ChangeMode(oldStatus_.mode & 07777));
  }
  if (const int err = file.Sync(); !SyncUnsupported(err)) check(err);
  const int closed = file.Close();
  temporary_.reset();
  check(closed);
  stage_ = Stage::kPrepared;
}

void Replacement::Commit() {
  if (stage_ == Stage::kOpen || stage_ == Stage::kWriting) Prepare();
  if (stage_ != Stage::kPrepared) return;
  if (const int err = files_.Rename(temporaryHostPath_, hostPath_); err != 0) {
    ThrowSystemError(err, subject_, hostPath_);
  }
  stage_ = Stage::kCommitted;
  inPlace_ = !puttingBack_;
  if (const int err = files_.SyncDirectory(DirectoryOf(hostPath_));
      err != 0 && !SyncUnsupported(err)) {
    ThrowFileError(
        ErrorNumberForErrno(err, true), subject_, hostPath_,
        "the file was replaced but the change may not be on the disk: " + SystemReason(err));
  }
}

void Replacement::PutBack() {
  if (stage_ != Stage::kCommitted) return;
  stage_ = Stage::kPutBack;
  puttingBack_ = true;
  if (!old_) {
    // There was no file: the one this replacement made goes, if it still stands there.
    FileStatus named;
    if (files_.LinkStatus(hostPath_, named) != 0 || !named.SameFile(temporaryStatus_)) {
      inPlace_ = false;
      return;
    }
    if (const int err = files_.Unlink(hostPath_); err != 0) {
      ThrowSystemError(err, subject_, hostPath_);
    }
    inPlace_ = false;
    if (const int err = files_.SyncDirectory(DirectoryOf(hostPath_));
        err != 0 && !SyncUnsupported(err)) {
      ThrowSystemError(err, subject_, hostPath_);
    }
    return;
  }
  // The old content, from the old file still open, through the same steps.
  stage_ = Stage::kOpen;
  CreateTemporary();
  char chunk[kWriteChunk];
  for (int64_t offset = 0;;) {
    size_t done = 0;
    if (const int err = old_->ReadAt(offset, chunk, sizeof chunk, done); err != 0) {
      ThrowSystemError(err, subject_, hostPath_);
    }
    if (done == 0) break;
    Write(std::string_view(chunk, done));
    offset += static_cast<int64_t>(done);
  }
  Commit();
  stage_ = Stage::kPutBack;
}

void Replacement::RemoveTemporary() {
  temporary_.reset();
  if (!temporaryMade_) return;
  // Only the file this replacement made, should another have taken the name since.
  FileStatus named;
  if (files_.LinkStatus(temporaryHostPath_, named) == 0 && named.SameFile(temporaryStatus_)) {
    (void)files_.Unlink(temporaryHostPath_);
  }
}

void CommitTogether(Replacement& first, Replacement& second) {
  first.Prepare();
  second.Prepare();
  try {
    first.Commit();
    second.Commit();
  } catch (const RuntimeError& e) {
    std::string reason = e.reason();
    for (Replacement* replacement : {&second, &first}) {
      try {
        replacement->PutBack();
      } catch (const RuntimeError& also) {
        reason += "; and " + also.subject() + " could not be put back as it was: " + also.reason();
      }
    }
    throw RuntimeError(e.number(), e.subject(), e.hostPath(), reason);
  }
}

}  // namespace cw
