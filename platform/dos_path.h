// DOS path texts ("C:\LORD\PLAYER.DAT") resolved to host paths. Both programs take every
// path from outside through here:
//  - "\" and "/" both separate components;
//  - a leading drive "X:" stands for the directory in CHARMWRIGHT_DRIVE_X, or "/" when unset;
//  - without a drive, a leading separator starts at "/", anything else is relative;
//  - each component matches what exists without regard to letter case (an exact spelling
//    wins); a component that does not exist keeps the spelling as written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

enum class EntryKind { kMissing, kFile, kDirectory };

// What resolution needs to know of a file tree; host paths are absolute or relative to the
// current directory ("" is the current directory itself).
struct PathLookup {
  std::function<EntryKind(const std::string& hostPath)> kind;
  // Calls `each` with the name of every entry of a directory ("." and ".." left out), one
  // at a time, so that a large directory is never held whole.
  std::function<void(const std::string& hostDir,
                     const std::function<void(std::string_view name)>& each)>
      list;
  // The host directory for a drive letter (given in capitals), when one is assigned.
  std::function<std::optional<std::string>(char drive)> drive;
};

struct ResolvedPath {
  std::string hostPath;
  bool exists = false;  // whether the last component names something that exists
};

// Throws RuntimeError 64 for a name the system cannot take (empty, NUL byte) and 76 when a
// directory on the way does not exist. A missing last component is not a failure here: the
// caller decides (53 when opening to read, the name as written when creating).
ResolvedPath ResolveDosPath(std::string_view dosPath, const PathLookup& lookup);

// The host path a DOS path names when every component is spelled as it exists, without a
// look at the file tree (the drive map aside): what resolution comes to nearly always, so a
// caller that finds it there needs no component matched. Throws as ResolveDosPath does for a
// name the system cannot take.
std::string SpellDosPath(std::string_view dosPath,
                         const std::function<std::optional<std::string>(char drive)>& drive);

// The environment variable that assigns a drive: CHARMWRIGHT_DRIVE_C for 'C'.
std::string DriveVariable(char drive);

}  // namespace cw
