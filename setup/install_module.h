// Item 6: the module's entries in the host game's menu text 3RDMENU.TXT and module list
// 3RDPARTY.DAT, appended by an install and taken out by an uninstall.
#pragma once

#include <string>

#include "setup/setup_state.h"

namespace cw {

// The line the host runs to start the door: the form's module directory + "CWRIGHT1.EXE /CP"
// + the saved module directory without its final character + " /N*".
std::string ModuleCommandLine(const SetupState& state);

// Appends the module's two menu lines and its two module-list lines in the host directory.
void InstallModule(SetupContext& ctx);

// Empties the module's line in the menu and drops its lines from the module list.
void UninstallModule(SetupContext& ctx);

}  // namespace cw
