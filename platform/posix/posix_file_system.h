// Files on the Linux file system, reached through DOS paths with the drive map of the
// CHARMWRIGHT_DRIVE_<letter> variables.
#pragma once

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace cw {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();

  std::string ReadFile(std::string_view path) override;
  void AppendFile(std::string_view path, std::string_view bytes) override;
  void WriteFile(std::string_view path, std::string_view bytes) override;
  void RenameFile(std::string_view from, std::string_view to) override;
  void RemoveFile(std::string_view path) override;
  std::unique_ptr<RandomAccessFile> OpenRandom(std::string_view path) override;
  bool FileExists(std::string_view path) override;

  // The host path a DOS path stands for (existing or not).
  std::string HostPath(std::string_view path);

 private:
  ResolvedPath Resolve(std::string_view path);
  PathLookup lookup_;
};

}  // namespace cw
