// A file tree in memory for tests: directories and files by host path, the same DOS path
// resolution as the real file system, failures on demand and a record of what was done.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace cw {

class MemoryFileSystem : public FileSystem {
 public:
  enum class Op { kRead, kAppend, kWrite, kRename, kRemove, kOpenRandom, kRecordWrite };

  MemoryFileSystem();

  // --- Setting up the tree (host paths, absolute or relative to the current directory) ---
  void SetDrive(char letter, std::string hostDir);
  void SetCurrentDirectory(std::string hostDir);
  void MakeDirectory(const std::string& hostPath);                 // with its parents
  void PutFile(const std::string& hostPath, std::string content);  // with its parents
  void SetReadOnly(const std::string& hostPath, bool readOnly = true);

  // --- Looking at it ---
  std::optional<std::string> GetFile(const std::string& hostPath) const;
  bool HasFile(const std::string& hostPath) const { return GetFile(hostPath).has_value(); }
  std::vector<std::string> FileNames(const std::string& hostDir) const;
  // One entry per operation, such as "write /LORD/INFO$$$$.1" or "rename A -> B"; an
  // injected failure shows as "failed append /DOOR.ERR".
  const std::vector<std::string>& log() const { return log_; }
  int openRandomCount() const { return opens_; }
  int closeRandomCount() const { return closes_; }

  // --- Failures on demand ---
  // The next `count` operations of kind `op` (on `hostPath`, or on any path when empty)
  // fail with the errno value `err`.
  void FailNext(Op op, const std::string& hostPath, int err, int count = 1);
  // Writes that would take the total size of all files past `bytes` fail with ENOSPC, after
  // writing what still fits (as a full disk does).
  void SetCapacity(std::optional<size_t> bytes) { capacity_ = bytes; }

  // --- FileSystem ---
  std::string ReadFile(std::string_view path) override;
  void AppendFile(std::string_view path, std::string_view bytes) override;
  void WriteFile(std::string_view path, std::string_view bytes) override;
  void RenameFile(std::string_view from, std::string_view to) override;
  void RemoveFile(std::string_view path) override;
  std::unique_ptr<RandomAccessFile> OpenRandom(std::string_view path) override;
  bool FileExists(std::string_view path) override;

 private:
  friend class MemoryRandomAccessFile;
  struct Failure {
    Op op;
    std::string path;
    int err;
    int count;
  };

  std::string Normalize(const std::string& hostPath) const;
  ResolvedPath Resolve(std::string_view path);
  void CheckFailure(Op op, const std::string& hostPath, const std::string& subject);
  void CheckWritable(const std::string& hostPath, const std::string& subject) const;
  // How many more bytes fit on the disk.
  size_t Room() const;
  void RequireParent(const std::string& hostPath, const std::string& subject) const;

  std::map<std::string, std::string> files_;
  std::set<std::string> dirs_;
  std::set<std::string> readOnly_;
  std::map<char, std::string> drives_;
  std::string cwd_ = "/";
  std::vector<Failure> failures_;
  std::optional<size_t> capacity_;
  std::vector<std::string> log_;
  int opens_ = 0;
  int closes_ = 0;
  PathLookup lookup_;
};

}  // namespace cw
