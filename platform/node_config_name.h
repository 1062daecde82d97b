// The name of the node configuration file IGM<node>.DAT, which the installer writes into the
// module directory and the door reads at start-up. The two programs build the name from
// different texts, and both ways stand here side by side so that they stay in step. Kept in
// the platform layer, below both programs, because the door builds it in its terminal layer
// (the command line) and the installer beside the configuration writer of the host data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/basic_text.h"

namespace cw {

// The door: ModulePath is the module directory without its final backslash (the installer
// registers it so after "/CP"), so the backslash comes back here; the node is the number
// read from "/N", written as plain digits. C:\LORD\IGM and 1 give C:\LORD\IGM\IGM1.DAT.
inline std::string DoorConfigFileName(std::string_view modulePath, int64_t nodeNumber) {
  return std::string(modulePath) + "\\IGM" + NumberText(nodeNumber) + ".DAT";
}

// The door run as "LOCAL": node 1's file in the current directory.
inline std::string LocalConfigFileName() {
  return "IGM1.DAT";
}

// The installer: the module directory as saved from the form, which ends in its backslash
// already (no backslash is added, so C:\LORD\IGM without one gives C:\LORD\IGMIGM1.DAT), and
// the node field as typed. Both sides name the same file as long as the directory ends in a
// backslash and the node field holds the number as the door writes it.
inline std::string InstallerConfigFileName(std::string_view moduleDir, std::string_view nodeField) {
  return std::string(moduleDir) + "IGM" + std::string(nodeField) + ".DAT";
}

}  // namespace cw
