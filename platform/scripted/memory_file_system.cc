/*
 * Holds a tree of files and directories in memory and carries out on it the primitive steps of a
 * file system. Paths are first brought to one normal form, because the maps and sets are keyed by
 * it. A step that can be made to fail calls Step before it looks at the tree, so a scheduled
 * callback may still change what the checks then see; a successful change ends with a log entry.
 * Contents live in shared nodes, so an open handle keeps its file after the name is removed or
 * replaced. The handles reach back into this object for locks, room, counts and the log, so it
 * must outlive every handle that is still open.
 */
#include "platform/scripted/memory_file_system.h"

#include "platform/scripted/memory_open_file.h"

#include <algorithm>
#include <cerrno>

namespace cw {

namespace {

// Expects a normalized path. "/a/b" gives "/a"; "/a" has its only slash at index 0 and gives "/",
// as the root itself does.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// These words end up in the log: Step puts "failed " before them, and Open uses them as they are
// for a file it opened or created.
std::string OpName(MemoryFileSystem::Op op) {
  using Op = MemoryFileSystem::Op;
  switch (op) {
    case Op::kRead:
      return "read";
    case Op::kOpenReadWrite:
      return "open";
    case Op::kAppend:
      return "append";
    case Op::kCreate:
      return "create";
    case Op::kCreateUnnamed:
      return "create unnamed";
    case Op::kLink:
      return "link";
    case Op::kWrite:
      return "write";
    case Op::kRecordWrite:
      return "record write";
    case Op::kSync:
      return "sync";
    case Op::kChmod:
      return "chmod";
    case Op::kChown:
      return "chown";
    case Op::kTruncate:
      return "truncate";
    case Op::kLock:
      return "lock";
    case Op::kClose:
      return "close";
    case Op::kRename:
      return "rename";
    case Op::kRemove:
      return "remove";
    case Op::kDirectorySync:
      return "sync directory";
  }
  return "?";
}

// Ranges are half-open and a length of 0 has no end. Start 0, length 10 and start 10, length 5
// only touch: 10 < 0 + 10 is false, so they do not overlap. Start 100, length 0 overlaps start 50,
// length 51, because 100 < 50 + 51.
bool Overlap(int64_t aStart, int64_t aLength, int64_t bStart, int64_t bLength) {
  const bool aEndless = aLength == 0;
  const bool bEndless = bLength == 0;
  return (aEndless || bStart < aStart + aLength) && (bEndless || aStart < bStart + bLength);
}

}  // namespace

// The root exists from the start, so the parent of a top-level path is found. The lookup functions
// capture this object's address and read the maps at the time of the call, so they see later
// changes to the tree and are valid only while the object stays where it is.
MemoryFileSystem::MemoryFileSystem() {
  dirs_.insert("/");
  lookup_.kind = [this](const std::string& hostPath) {
    const std::string path = Normalize(hostPath);
    if (dirs_.count(path)) return EntryKind::kDirectory;
    if (files_.count(path)) return EntryKind::kFile;
    return EntryKind::kMissing;
  };
  lookup_.list = [this](const std::string& hostDir,
                        const std::function<void(std::string_view)>& each) {
    for (const std::string& name : FileNames(hostDir)) each(name);
  };
  lookup_.drive = [this](char drive) -> std::optional<std::string> {
    const auto it = drives_.find(drive);
    if (it == drives_.end()) return std::nullopt;
    return it->second;
  };
}

// The lock files this program kept open close while the tree they lie in is still there.
MemoryFileSystem::~MemoryFileSystem() {
  CloseLockFiles();
}

// Works on the text alone and never asks whether the path exists. With the current directory
// "/bbs", "../a//./b" becomes "/bbs/../a//./b" and then "/a/b". A ".." at the root stays at the
// root, and an empty path gives the current directory.
std::string MemoryFileSystem::Normalize(const std::string& hostPath) const {
  const std::string full =
      !hostPath.empty() && hostPath[0] == '/' ? hostPath : cwd_ + "/" + hostPath;
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes full.size() so that a path ending in a slash yields one last empty part,
  // which is dropped; start then moves past the end and the loop stops.
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// Inode numbers count up and are not used again. Locks identify a file by this number, so a new
// file under an old name does not inherit the old one's locks.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::NewNode(std::string content) {
  auto node = std::make_shared<Node>();
  node->content = std::move(content);
  node->uid = uid_;
  node->gid = gid_;
  node->inode = nextInode_++;
  return node;
}

FileStatus MemoryFileSystem::StatusOf(const Node& node) const {
  FileStatus status;
  status.type = NodeType::kRegular;
  status.size = static_cast<int64_t>(node.content.size());
  status.mode = node.mode;
  status.uid = node.uid;
  status.gid = node.gid;
  status.device = 1;
  status.inode = node.inode;
  return status;
}

// An empty path is kept empty, as the mark for any path; normalizing it would turn it into the
// current directory.
void MemoryFileSystem::FailNext(Op op, const std::string& hostPath, int err, int count) {
  failures_.push_back({op, hostPath.empty() ? "" : Normalize(hostPath), err, count});
}

void MemoryFileSystem::OnNext(Op op, const std::string& hostPath, std::function<void()> action) {
  callbacks_.push_back({op, hostPath.empty() ? "" : Normalize(hostPath), std::move(action)});
}

// Compares hostPath as text with the stored normalized paths, so callers must normalize it first.
// Failures are looked at after the callback, so one that the callback itself adds can already hit
// this step.
int MemoryFileSystem::Step(Op op, const std::string& hostPath) {
  for (size_t i = 0; i < callbacks_.size(); ++i) {
    if (callbacks_[i].op == op && (callbacks_[i].path.empty() || callbacks_[i].path == hostPath)) {
      // The action is moved out and its entry erased before it runs, since it may call OnNext or
      // cause steps of its own, and both can change callbacks_. The loop ends afterwards for the
      // same reason: one callback runs per step, the oldest that matches.
      const std::function<void()> action = std::move(callbacks_[i].action);
      callbacks_.erase(callbacks_.begin() + static_cast<std::ptrdiff_t>(i));
      action();
      break;
    }
  }
  // The oldest matching entry with a count left is used up first. A count of 2 fails two steps and
  // lets the third through; spent entries stay in the list at 0 and are passed over.
  for (Failure& failure : failures_) {
    if (failure.count > 0 && failure.op == op &&
        (failure.path.empty() || failure.path == hostPath)) {
      --failure.count;
      log_.push_back("failed " + OpName(op) + " " + hostPath);
      return failure.err;
    }
  }
  return 0;
}

// Looks up this exact path only: a read-only directory does not make the files in it read-only,
// and the permission bits are not consulted. Callers ask about the parent directory to add or
// remove a name, and about the file itself to write to it.
bool MemoryFileSystem::Writable(const std::string& hostPath) const {
  return !readOnly_.count(hostPath);
}

// Without a capacity the largest size_t stands for unlimited room. Unnamed files count while
// something still holds their node. The capacity may be set below what is already used, so that
// case gives 0 and the subtraction cannot wrap around.
size_t MemoryFileSystem::Room() const {
  if (!capacity_) return static_cast<size_t>(-1);
  size_t used = 0;
  for (const auto& [path, node] : files_) used += node->content.size();
  for (const std::weak_ptr<Node>& file : unnamed_) {
    if (const std::shared_ptr<Node> node = file.lock()) used += node->content.size();
  }
  return used >= *capacity_ ? 0 : *capacity_ - used;
}

// The owner is an open handle, so two handles on one file conflict even within one program, while
// a handle never conflicts with itself. Each lock excludes others; there are no shared ones.
// Matching by inode lets a lock follow its file through a rename.
bool MemoryFileSystem::TakeLock(const Lock& lock) {
  for (const Lock& held : locks_) {
    if (held.owner != lock.owner && held.inode == lock.inode &&
        Overlap(held.offset, held.length, lock.offset, lock.length)) {
      return false;
    }
  }
  locks_.push_back(lock);
  return true;
}

// Only an exact match is removed: unlocking offset 0, length 10 leaves a lock on offset 0, length
// 20 as it was.
void MemoryFileSystem::DropLock(const void* owner, int64_t offset, int64_t length) {
  locks_.erase(std::remove_if(locks_.begin(), locks_.end(),
                              [&](const Lock& lock) {
                                return lock.owner == owner && lock.offset == offset &&
                                       lock.length == length;
                              }),
               locks_.end());
}

void MemoryFileSystem::DropLocks(const void* owner) {
  locks_.erase(std::remove_if(locks_.begin(), locks_.end(),
                              [&](const Lock& lock) { return lock.owner == owner; }),
               locks_.end());
}

ResolvedPath MemoryFileSystem::Resolve(std::string_view path) {
  ResolvedPath resolved = ResolveDosPath(path, lookup_);
  resolved.hostPath = Normalize(resolved.hostPath);
  return resolved;
}

// An exclusive create is classed before an append, and an append before read-write; every other
// combination counts as kRead. A missing file is made only with kOpenCreate and a writable parent
// directory, and createMode matters only then.
int MemoryFileSystem::Open(const std::string& hostPath, unsigned flags, uint32_t createMode,
                           std::unique_ptr<OpenFile>& file) {
  const std::string path = Normalize(hostPath);
  const bool create = flags & kOpenCreate;
  const bool write = flags & kOpenWrite;
  Op op = Op::kRead;
  if (create && (flags & kOpenExclusive)) {
    op = Op::kCreate;
  } else if (flags & kOpenAppend) {
    op = Op::kAppend;
  } else if (write && (flags & kOpenRead)) {
    op = Op::kOpenReadWrite;
  }
  // The tree is examined only after this, so a callback can create or remove the file just before
  // it is opened.
  if (const int err = Step(op, path); err != 0) return err;
  if (!dirs_.count(Parent(path))) return ENOENT;
  if (dirs_.count(path)) return create && (flags & kOpenExclusive) ? EEXIST : EISDIR;
  auto it = files_.find(path);
  if (it != files_.end() && create && (flags & kOpenExclusive)) return EEXIST;
  if (it == files_.end()) {
    if (!create) return ENOENT;
    if (!Writable(Parent(path))) return EACCES;
    std::shared_ptr<Node> node = NewNode("");
    node->mode = createMode & 0755;  // the usual umask 022
    it = files_.emplace(path, std::move(node)).first;
    log_.push_back(OpName(op) + " " + path);
  } else {
    if (write && !Writable(path)) return EACCES;
    log_.push_back(OpName(op) + " " + path);
  }
  // The handle shares the node and not the map entry, so a later Rename or Unlink does not take
  // its contents away.
  file = std::make_unique<MemoryOpenFile>(*this, path, it->second, flags);
  return 0;
}

// The file gets no entry in files_. Only the handle owns its node, so it vanishes with the handle
// unless Link gives it a name first.
int MemoryFileSystem::CreateUnnamed(const std::string& hostDir, uint32_t createMode,
                                    std::unique_ptr<OpenFile>& file) {
  const std::string dir = Normalize(hostDir);
  if (const int err = Step(Op::kCreateUnnamed, dir); err != 0) return err;
  if (!dirs_.count(dir)) return files_.count(dir) ? ENOTDIR : ENOENT;
  if (!Writable(dir)) return EACCES;
  std::shared_ptr<Node> node = NewNode("");
  node->mode = createMode & 0755;  // the usual umask 022
  // The root is special-cased to avoid a double slash: inode 7 gives "/LORD/#7" in "/LORD" and
  // "/#7" in "/".
  const std::string path = (dir == "/" ? "" : dir) + "/#" + std::to_string(node->inode);
  unnamed_.erase(std::remove_if(unnamed_.begin(), unnamed_.end(),
                                [](const std::weak_ptr<Node>& n) { return n.expired(); }),
                 unnamed_.end());
  // The weak pointer must be stored before the node is moved into the handle below.
  unnamed_.push_back(node);
  log_.push_back("create unnamed " + path);
  file = std::make_unique<MemoryOpenFile>(*this, path, std::move(node), kOpenRead | kOpenWrite);
  return 0;
}

// Takes no Step, so status queries neither run callbacks nor use up injected failures. A directory
// without an entry in dirNodes_ reports mode 0755 and owner 0:0.
int MemoryFileSystem::PathStatus(const std::string& hostPath, FileStatus& status) {
  const std::string path = Normalize(hostPath);
  if (dirs_.count(path)) {
    status = FileStatus{};
    status.type = NodeType::kDirectory;
    const auto it = dirNodes_.find(path);
    const DirectoryNode dir = it == dirNodes_.end() ? DirectoryNode{} : it->second;
    status.mode = dir.mode;
    status.uid = dir.uid;
    status.gid = dir.gid;
    return 0;
  }
  const auto it = files_.find(path);
  if (it == files_.end()) return ENOENT;
  status = StatusOf(*it->second);
  return 0;
}

int MemoryFileSystem::LinkStatus(const std::string& hostPath, FileStatus& status) {
  return PathStatus(hostPath, status);  // this tree holds no links
}

// Whether the file may go depends on its directory and not on the file: a read-only file in a
// writable directory can be removed.
int MemoryFileSystem::Unlink(const std::string& hostPath) {
  const std::string path = Normalize(hostPath);
  if (const int err = Step(Op::kRemove, path); err != 0) return err;
  if (dirs_.count(path)) return EISDIR;
  if (!files_.count(path)) return ENOENT;
  if (!Writable(Parent(path))) return EACCES;
  files_.erase(path);
  log_.push_back("remove " + path);
  return 0;
}

// Failures and callbacks match the target's name, not the source's. A file already at the target
// is replaced, but handles open on it keep its old contents.
int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::string source = Normalize(from);
  const std::string target = Normalize(to);
  if (const int err = Step(Op::kRename, target); err != 0) return err;
  const auto it = files_.find(source);
  if (it == files_.end()) return ENOENT;
  if (!Writable(Parent(target)) || !Writable(Parent(source))) return EACCES;
  // The node is held here because erasing the entry invalidates the iterator. Erasing before
  // inserting also keeps the file when source and target are the same path.
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[target] = std::move(node);
  log_.push_back("rename " + source + " -> " + target);
  return 0;
}

// There is nothing to flush; the log entry is the only effect, and its place among the others
// shows when the flush came.
int MemoryFileSystem::SyncDirectory(const std::string& hostDir) {
  const std::string dir = Normalize(hostDir);
  if (const int err = Step(Op::kDirectorySync, dir); err != 0) return err;
  if (!dirs_.count(dir)) return ENOENT;
  log_.push_back("sync directory " + dir);
  return 0;
}

}  // namespace cw
