// A file tree in memory for tests: directories and files by host path, the same DOS path
// resolution and the same file-layer rules as the real file system (they are written once,
// over the primitives implemented here), failures and callbacks at any primitive step, and a
// record of what was done.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace cw {

class MemoryFileSystem : public FileSystem {
 public:
  // The primitive steps, for failures and callbacks. Each applies to a host path: the file
  // opened, written or locked; the target of a rename; the directory of a directory flush.
  enum class Op {
    kRead,           // opening a file to read it alone, and each read
    kOpenReadWrite,  // opening a file to read and write it (random access, a replaced file)
    kAppend,         // opening a file to append to it
    kCreate,         // creating a file exclusively (a temporary file, a file an append makes)
    kCreateUnnamed,  // creating a file without a name in a directory (the path: the directory)
    kLink,           // giving such a file its name (the path: the name)
    kWrite,          // a write (an append's, a temporary file's)
    kRecordWrite,    // a write at a position
    kSync,           // flushing a file
    kChmod,          // setting a file's permissions
    kChown,          // setting a file's owner
    kTruncate,
    kLock,
    kClose,
    kRename,
    kRemove,
    kDirectorySync,
  };

  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // --- Setting up the tree (host paths, absolute or relative to the current directory) ---
  void SetDrive(char letter, std::string hostDir);
  bool HasDrive(char letter) const { return drives_.count(letter) != 0; }
  bool DriveAssigned(char drive) override { return HasDrive(drive); }
  void SetCurrentDirectory(std::string hostDir);
  void MakeDirectory(const std::string& hostPath);                 // with its parents
  void PutFile(const std::string& hostPath, std::string content);  // a new file, with parents
  // Adds to the end of a file as another program's write does (the same file, not a new
  // one); creates the file when missing.
  void AppendToFile(const std::string& hostPath, std::string_view bytes);
  void RemoveHostFile(const std::string& hostPath);
  void SetReadOnly(const std::string& hostPath, bool readOnly = true);  // a file or directory
  // A file's or a directory's permissions and owner.
  void SetMode(const std::string& hostPath, uint32_t mode);
  void SetOwner(const std::string& hostPath, uint32_t uid, uint32_t gid);
  // Whether the program runs as root (it then hands replaced files their owner back).
  void SetRoot(bool root) { root_ = root; }
  // The owner of the files the program creates.
  void SetProgramUser(uint32_t uid, uint32_t gid) {
    uid_ = uid;
    gid_ = gid;
  }

  // --- Looking at it ---
  std::optional<std::string> GetFile(const std::string& hostPath) const;
  bool HasFile(const std::string& hostPath) const { return GetFile(hostPath).has_value(); }
  std::optional<uint32_t> Mode(const std::string& hostPath) const;
  std::optional<std::pair<uint32_t, uint32_t>> Owner(const std::string& hostPath) const;
  std::vector<std::string> FileNames(const std::string& hostDir) const;
  // One entry per step, such as "write /LORD/INFO$$$$.1" or "rename A -> B"; an injected
  // failure shows as "failed append /DOOR.ERR".
  const std::vector<std::string>& log() const { return log_; }
  // How many files were opened for reading and writing (random access), and closed again.
  int openRandomCount() const { return randomOpens_; }
  int closeRandomCount() const { return randomCloses_; }
  // How many files are open now, and how many of them lock files (which a program keeps
  // open once it has taken a lock there).
  int openFileCount() const { return openFiles_; }
  int openLockFileCount() const { return openLockFiles_; }

  // --- Failures and other programs on demand ---
  // The next `count` steps of kind `op` (on `hostPath`, or on any path when empty) fail with
  // the errno value `err`.
  void FailNext(Op op, const std::string& hostPath, int err, int count = 1);
  // Runs `action` once, at the next step of kind `op` on `hostPath` (any when empty), before
  // the step: another program appending or locking in the middle of an operation.
  void OnNext(Op op, const std::string& hostPath, std::function<void()> action);
  // Writes that would take the total size of all files past `bytes` write what still fits
  // and then fail with ENOSPC, as on a full disk.
  void SetCapacity(std::optional<size_t> bytes) { capacity_ = bytes; }

 protected:
  ResolvedPath Resolve(std::string_view path) override;
  int Open(const std::string& hostPath, unsigned flags, uint32_t createMode,
           std::unique_ptr<OpenFile>& file) override;
  int PathStatus(const std::string& hostPath, FileStatus& status) override;
  int LinkStatus(const std::string& hostPath, FileStatus& status) override;
  int Unlink(const std::string& hostPath) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& hostDir) override;
  // The file's path, until it is named, is the directory's + "/#" + its inode number, as
  // Linux shows it.
  int CreateUnnamed(const std::string& hostDir, uint32_t createMode,
                    std::unique_ptr<OpenFile>& file) override;
  bool RunsAsRoot() override { return root_; }
  bool InsideBoard(const std::string&) override { return true; }  // no links here

 private:
  friend class MemoryOpenFile;
  struct Node {
    std::string content;
    uint32_t mode = 0644;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t inode = 0;
  };
  struct Failure {
    Op op;
    std::string path;
    int err;
    int count;
  };
  struct Callback {
    Op op;
    std::string path;
    std::function<void()> action;
  };
  struct Lock {
    const void* owner;
    uint64_t inode;
    int64_t offset;
    int64_t length;  // 0: to the end and beyond
  };
  // A directory's owner and permissions.
  struct DirectoryNode {
    uint32_t mode = 0755;
    uint32_t uid = 0;
    uint32_t gid = 0;
  };

  std::string Normalize(const std::string& hostPath) const;
  // Runs the callbacks of the step, then returns the errno value of an injected failure, or
  // 0; logs the failure.
  int Step(Op op, const std::string& hostPath);
  bool Writable(const std::string& hostPath) const;
  // How many more bytes fit on the disk.
  size_t Room() const;
  std::shared_ptr<Node> NewNode(std::string content);
  FileStatus StatusOf(const Node& node) const;
  // Takes a lock for `owner` unless another owner holds one that overlaps.
  bool TakeLock(const Lock& lock);
  void DropLocks(const void* owner);
  // The range lock of `owner` on exactly [offset, offset + length), as an unlock of it gives back.
  void DropLock(const void* owner, int64_t offset, int64_t length);

  std::map<std::string, std::shared_ptr<Node>> files_;
  // Files without a name, while they are open: they take room on the disk too.
  std::vector<std::weak_ptr<Node>> unnamed_;
  std::set<std::string> dirs_;
  std::map<std::string, DirectoryNode> dirNodes_;  // those given an owner or permissions
  std::set<std::string> readOnly_;
  std::map<char, std::string> drives_;
  std::string cwd_ = "/";
  std::vector<Failure> failures_;
  std::vector<Callback> callbacks_;
  std::vector<Lock> locks_;
  std::optional<size_t> capacity_;
  std::vector<std::string> log_;
  uint64_t nextInode_ = 1;
  bool root_ = false;
  uint32_t uid_ = 1000;
  uint32_t gid_ = 1000;
  int randomOpens_ = 0;
  int randomCloses_ = 0;
  int openFiles_ = 0;
  int openLockFiles_ = 0;
  PathLookup lookup_;
};

}  // namespace cw
