// One open file of the memory tree (see memory_file_system.h): an open file description over
// a file node, which it keeps as an open descriptor keeps a file renamed over or removed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/open_file.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {

class MemoryOpenFile : public OpenFile {
 public:
  MemoryOpenFile(MemoryFileSystem& fs, std::string path,
                 std::shared_ptr<MemoryFileSystem::Node> node, unsigned flags);
  ~MemoryOpenFile() override;

  int Read(char* buffer, size_t size, size_t& done) override;
  int ReadAt(int64_t offset, char* buffer, size_t size, size_t& done) override;
  int Write(std::string_view bytes, size_t& done) override;
  int WriteAt(int64_t offset, std::string_view bytes, size_t& done) override;
  int Position(int64_t& offset) override;
  int Status(FileStatus& status) override;
  int Truncate(int64_t length) override;
  int Sync() override;
  int SyncData() override;
  int ChangeMode(uint32_t mode) override;
  int ChangeOwner(uint32_t uid, uint32_t gid) override;
  int LockRange(int64_t offset, int64_t length, double waitSeconds) override;
  int UnlockRange(int64_t offset, int64_t length) override;
  int RealPath(std::string& path) override;
  int Link(const std::string& hostPath) override;
  int Close() override;

 private:
  // Writes what fits on the disk: a full disk takes part of a write, then nothing more.
  int Put(int64_t offset, std::string_view bytes, size_t& done);
  void Release();

  MemoryFileSystem& fs_;
  std::string path_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  unsigned flags_;
  int64_t position_ = 0;
  bool closed_ = false;
  bool random_ = false;  // what the tree counts as random access
};

}  // namespace cw
