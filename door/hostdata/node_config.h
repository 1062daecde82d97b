// The node configuration file IGM<node>.DAT: three lines (host directory, module directory,
// serial interrupt override), written by the installer and read by the door at start-up.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace cw {

// Both directories as held after reading: 31-character fields, normally ending in a
// backslash and filled with blanks after it.
struct NodeConfig {
  std::string hostDir;
  std::string moduleDir;
};

constexpr size_t kNodeConfigDirWidth = 31;

// One directory line as the door holds it: cut or padded to 31 characters; a value that
// does not end in a backslash is trimmed, upper-cased and given one (which a 31-character
// value then loses again to the cut).
std::string NormaliseConfigDir(std::string_view line);

// Reads lines 1 and 2 of the file into `config`. A missing file is failure 53, a file of
// fewer than two lines 62; `config` then stays as it was.
void ReadNodeConfig(FileSystem& files, NodeConfig& config, std::string_view fileName);

// Writes the three lines, each trimmed of blanks, replacing the file in one step so that a
// crash or a full disk leaves the old file or the new one.
void WriteNodeConfig(FileSystem& files, std::string_view fileName, std::string_view hostDir,
                     std::string_view moduleDir, std::string_view nonStandardIrq);

}  // namespace cw
