// The primitives under the file layer: one open file and what the system says about a file,
// close to the system calls they stand for. The file layer's rules (file_system.h) are
// written once over these; the Linux file system and the scripted one in memory implement
// them. Every call returns 0 or the errno value of its failure, as the system call did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

enum class NodeType { kRegular, kDirectory, kSymlink, kCharacterDevice, kOther };

// What stat() tells of a file.
struct FileStatus {
  NodeType type = NodeType::kRegular;
  int64_t size = 0;
  uint32_t mode = 0;  // the permission bits (07777)
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint64_t device = 0;
  uint64_t inode = 0;

  bool SameFile(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

// How a file is opened. Every open also keeps the descriptor from programs the process
// starts and never waits for a writer or reader at the other end of a named pipe.
enum OpenFlags : unsigned {
  kOpenRead = 1,
  kOpenWrite = 2,
  kOpenAppend = 4,      // every write goes to the end of the file
  kOpenCreate = 8,      // created when missing
  kOpenExclusive = 16,  // with kOpenCreate: fails when anything stands at the name
  kOpenNoFollow = 32,   // a symbolic link at the name is not followed
};

// One open file description. Destroying it closes it without looking at the result.
class OpenFile {
 public:
  virtual ~OpenFile() = default;

  // Reads at the file position, up to `size` bytes; `done` is 0 at the end of the file.
  virtual int Read(char* buffer, size_t size, size_t& done) = 0;
  virtual int ReadAt(int64_t offset, char* buffer, size_t size, size_t& done) = 0;
  // One write at the file position (at the end of the file when opened to append); `done`
  // may fall short of the bytes given, as with a disk that fills up.
  virtual int Write(std::string_view bytes, size_t& done) = 0;
  virtual int WriteAt(int64_t offset, std::string_view bytes, size_t& done) = 0;
  // The file position: after a write, where that write ended.
  virtual int Position(int64_t& offset) = 0;
  virtual int Status(FileStatus& status) = 0;
  virtual int Truncate(int64_t length) = 0;
  virtual int Sync() = 0;      // the content and the file's attributes (fsync)
  virtual int SyncData() = 0;  // the content (fdatasync)
  virtual int ChangeMode(uint32_t mode) = 0;
  virtual int ChangeOwner(uint32_t uid, uint32_t gid) = 0;
  // An exclusive lock of this open file description on bytes [offset, offset + length)
  // (length 0: to the end of the file and beyond), as fcntl's open-file-description locks
  // give it: closing another descriptor of the same file never drops it. With `waitSeconds`
  // above 0 it waits that long at most and then fails with ETIMEDOUT (ECANCELED when the
  // caller hung up meanwhile); otherwise a lock that another holds fails at once with EAGAIN.
  virtual int LockRange(int64_t offset, int64_t length, double waitSeconds) = 0;
  // Gives back this open file description's lock on bytes [offset, offset + length).
  virtual int UnlockRange(int64_t offset, int64_t length) = 0;
  // Where the open file really lies: its path free of links, as the system names it.
  virtual int RealPath(std::string& path) = 0;
  // Gives a file created without a name (FileSystem::CreateUnnamed) the name `hostPath`,
  // which it then keeps when closed; EEXIST when anything stands at that name already.
  virtual int Link(const std::string& hostPath) = 0;
  // Closes the file; a write error that the system kept back shows here.
  virtual int Close() = 0;
};

}  // namespace cw
