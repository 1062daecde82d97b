/*
 * Implements an open file as a handle on a node shared with the tree and with other handles:
 * contents are common to all of them, while the position, flags and locks belong to one handle.
 * Operations that can be made to fail first call the file system's Step, then act, then add to its
 * log. Close and the destructor both end in Release, which gives the locks back and settles the
 * counts once.
 */
#include "platform/scripted/memory_open_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace cw {

namespace {

using Op = MemoryFileSystem::Op;

std::string Octal(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

}  // namespace

// random_ is decided once, from the path at opening. A file made without a name therefore stays
// out of the random-access counts even after Link has changed path_.
MemoryOpenFile::MemoryOpenFile(MemoryFileSystem& fs, std::string path,
                               std::shared_ptr<MemoryFileSystem::Node> node, unsigned flags)
    : fs_(fs), path_(std::move(path)), node_(std::move(node)), flags_(flags) {
  // The lock file and files made without a name are opened to read and write too, for
  // reasons of their own: what counts as random access is a named file of the host's.
  random_ = (flags_ & kOpenRead) && (flags_ & kOpenWrite) && BaseName(path_) != kLockFileName &&
            path_.find("/#") == std::string::npos;
  ++fs_.openFiles_;
  if (BaseName(path_) == kLockFileName) ++fs_.openLockFiles_;
  if (random_) ++fs_.randomOpens_;
}

MemoryOpenFile::~MemoryOpenFile() {
  Release();
}

// The end of the file is not an error: the result is 0 with done at 0. ReadAt takes no Step, so a
// Read passes through just one.
int MemoryOpenFile::Read(char* buffer, size_t size, size_t& done) {
  done = 0;
  if (const int err = fs_.Step(Op::kRead, path_); err != 0) return err;
  ReadAt(position_, buffer, size, done);
  position_ += static_cast<int64_t>(done);
  return 0;
}

// Leaves the handle's position alone and expects an offset of 0 or more. With 10 bytes of content,
// reading 4 at offset 8 gives 2.
int MemoryOpenFile::ReadAt(int64_t offset, char* buffer, size_t size, size_t& done) {
  const std::string& content = node_->content;
  done = 0;
  if (offset < static_cast<int64_t>(content.size())) {
    done = std::min(size, content.size() - static_cast<size_t>(offset));
    std::copy_n(content.data() + offset, done, buffer);
  }
  return 0;
}

// When the disk fills up, the part that fits is written and 0 is returned with a smaller done; the
// caller learns of ENOSPC from its next attempt.
int MemoryOpenFile::Write(std::string_view bytes, size_t& done) {
  done = 0;
  if (const int err = fs_.Step(Op::kWrite, path_); err != 0) return err;
  // The end is looked up after Step, so bytes that a callback has just appended are kept and these
  // follow them.
  if (flags_ & kOpenAppend) position_ = static_cast<int64_t>(node_->content.size());
  const int err = Put(position_, bytes, done);
  position_ += static_cast<int64_t>(done);
  if (done > 0) fs_.log_.push_back("write " + path_);
  return err;
}

// Does not move position_, so a later Read or Write goes on from where the last one ended.
int MemoryOpenFile::WriteAt(int64_t offset, std::string_view bytes, size_t& done) {
  done = 0;
  if (const int err = fs_.Step(Op::kRecordWrite, path_); err != 0) return err;
  const int err = Put(offset, bytes, done);
  if (done > 0) fs_.log_.push_back("record write " + path_ + " at " + std::to_string(offset));
  return err;
}

int MemoryOpenFile::Position(int64_t& offset) {
  offset = position_;
  return 0;
}

int MemoryOpenFile::Status(FileStatus& status) {
  status = fs_.StatusOf(*node_);
  return 0;
}

// A length beyond the end extends the file with zero bytes. The length must not be negative, and
// position_ stays where it was.
int MemoryOpenFile::Truncate(int64_t length) {
  if (const int err = fs_.Step(Op::kTruncate, path_); err != 0) return err;
  node_->content.resize(static_cast<size_t>(length), '\0');
  fs_.log_.push_back("truncate " + path_ + " to " + std::to_string(length));
  return 0;
}

int MemoryOpenFile::Sync() {
  return SyncData();
}

int MemoryOpenFile::SyncData() {
  if (const int err = fs_.Step(Op::kSync, path_); err != 0) return err;
  fs_.log_.push_back("sync " + path_);
  return 0;
}

int MemoryOpenFile::ChangeMode(uint32_t mode) {
  if (const int err = fs_.Step(Op::kChmod, path_); err != 0) return err;
  node_->mode = mode;
  fs_.log_.push_back("chmod " + path_ + " " + Octal(mode));
  return 0;
}

// An injected failure comes before the EPERM for a program that is not root.
int MemoryOpenFile::ChangeOwner(uint32_t uid, uint32_t gid) {
  if (const int err = fs_.Step(Op::kChown, path_); err != 0) return err;
  if (!fs_.root_) return EPERM;
  node_->uid = uid;
  node_->gid = gid;
  fs_.log_.push_back("chown " + path_ + " " + std::to_string(uid) + ":" + std::to_string(gid));
  return 0;
}

// A callback on kLock runs before the lock is tried, so a conflicting lock that it takes through
// another handle wins. The call never waits; waitSeconds only selects the error.
int MemoryOpenFile::LockRange(int64_t offset, int64_t length, double waitSeconds) {
  if (const int err = fs_.Step(Op::kLock, path_); err != 0) return err;
  if (!(flags_ & kOpenWrite)) return EBADF;  // a write lock needs a file open for writing
  if (!fs_.TakeLock({this, node_->inode, offset, length})) {
    return waitSeconds > 0 ? ETIMEDOUT : EAGAIN;  // nothing else runs while this one waits
  }
  fs_.log_.push_back("lock " + path_);
  return 0;
}

// Must be given the same offset and length as LockRange. It takes no Step and adds its log entry
// even when no lock matched.
int MemoryOpenFile::UnlockRange(int64_t offset, int64_t length) {
  fs_.DropLock(this, offset, length);
  fs_.log_.push_back("unlock " + path_);
  return 0;
}

int MemoryOpenFile::RealPath(std::string& path) {
  path = path_;  // this tree holds no links
  return 0;
}

// Puts the same node under the new name, so contents, inode and locks carry over. An existing file
// or directory of that name is not replaced.
int MemoryOpenFile::Link(const std::string& hostPath) {
  const std::string path = fs_.Normalize(hostPath);
  if (const int err = fs_.Step(Op::kLink, path); err != 0) return err;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  if (!fs_.dirs_.count(dir)) return ENOENT;
  if (fs_.files_.count(path) || fs_.dirs_.count(path)) return EEXIST;
  if (!fs_.Writable(dir)) return EACCES;
  fs_.files_[path] = node_;
  // Now that files_ holds the node, leaving it here would make Room count its size twice.
  fs_.unnamed_.erase(std::remove_if(fs_.unnamed_.begin(), fs_.unnamed_.end(),
                                    [&](const std::weak_ptr<MemoryFileSystem::Node>& n) {
                                      return n.lock() == node_;
                                    }),
                     fs_.unnamed_.end());
  fs_.log_.push_back("link " + path_ + " -> " + path);
  // From here on, steps and log entries of this handle carry the new name.
  path_ = path;
  return 0;
}

// The handle is released even when a failure is injected, and a callback on kClose still finds its
// locks held.
int MemoryOpenFile::Close() {
  const int err = fs_.Step(Op::kClose, path_);
  Release();
  return err;
}

// Only growth needs room. With 10 bytes of content and room for 3, writing 8 at offset 6 would end
// at 14 and grow the file by 4, so 8 - (4 - 3) = 7 bytes go in. A gap between the old end and the
// offset is filled with zeros and counts as growth. On ENOSPC done is not set, so callers zero it
// first.
int MemoryOpenFile::Put(int64_t offset, std::string_view bytes, size_t& done) {
  std::string& content = node_->content;
  const size_t at = static_cast<size_t>(offset);
  const size_t end = at + bytes.size();
  const size_t growth = end > content.size() ? end - content.size() : 0;
  const size_t room = fs_.Room();
  size_t take = bytes.size();
  if (growth > room) take = bytes.size() - (growth - room);
  if (take == 0 && !bytes.empty()) return ENOSPC;
  if (at + take > content.size()) content.resize(at + take, '\0');
  content.replace(at, take, bytes.substr(0, take));
  done = take;
  return 0;
}

// The flag makes a second call do nothing, as when the destructor follows Close. Closes are
// counted up separately, so comparing them with the opens shows a random-access file left open.
void MemoryOpenFile::Release() {
  if (closed_) return;
  closed_ = true;
  fs_.DropLocks(this);
  --fs_.openFiles_;
  if (BaseName(path_) == kLockFileName) --fs_.openLockFiles_;
  if (random_) ++fs_.randomCloses_;
}

}  // namespace cw
