// Files on the Linux file system, reached through DOS paths with the drive map of the
// CHARMWRIGHT_DRIVE_<letter> variables: the file layer's primitives as system calls.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace cw {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();
  bool DriveAssigned(char drive) override;

 protected:
  // Host paths come out absolute (a relative one from the current directory), so that
  // reports name the file wherever the program runs.
  ResolvedPath Resolve(std::string_view path) override;
  // A path not resolved before comes as written, to be tried by its open: an open that finds
  // the file is the one look it takes. The directory first only where it is known.
  ResolvedPath Spelling(std::string_view path, bool directoryFirst, bool& asWritten) override;
  void SpellingFound(std::string_view path, const std::string& hostPath) override;
  // Straight to the search for another letter case: the spelling as written named nothing.
  ResolvedPath ResolveAfterMiss(std::string_view path) override;
  int Open(const std::string& hostPath, unsigned flags, uint32_t createMode,
           std::unique_ptr<OpenFile>& file) override;
  int PathStatus(const std::string& hostPath, FileStatus& status) override;
  int LinkStatus(const std::string& hostPath, FileStatus& status) override;
  int Unlink(const std::string& hostPath) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& hostDir) override;
  int CreateUnnamed(const std::string& hostDir, uint32_t createMode,
                    std::unique_ptr<OpenFile>& file) override;
  bool RunsAsRoot() override;
  bool InsideBoard(const std::string& realPath) override;

 private:
  // Resolves `path` from `written`, its spelling as written: a look there, and the search
  // for another letter case when nothing is there.
  ResolvedPath LookAtSpelling(std::string_view path, std::string written);

  PathLookup lookup_;
  // The host path of every DOS path that named something (see Resolve).
  std::map<std::string, std::string, std::less<>> resolved_;
  // The host directories that held a file resolved or found under its spelling.
  std::set<std::string, std::less<>> directories_;
  std::optional<bool> root_;
};

}  // namespace cw
