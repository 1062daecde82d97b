// Item 6: the module's entries in the host game's menu text 3RDMENU.TXT and module list
// 3RDPARTY.DAT, put in by an install where they are missing and taken out by an uninstall.
#pragma once

#include <string>

#include "setup/setup_state.h"

namespace cw {

// The line the host runs to start the door: the form's module directory + "CWRIGHT1.EXE /CP"
// + the saved module directory without its final character + " /N*".
std::string ModuleCommandLine(const SetupState& state);

// Brings the host directory's module list, then its menu, each to listing the module once:
// the module list's entry with the command line the form now gives, in place of any other
// of the module's lines there; the menu line back in the line an uninstall emptied before
// its separator, else both menu lines at the end. A file that lists the module so already
// is not written.
void InstallModule(SetupContext& ctx);

// Empties the module's line in the menu, then drops its lines from the module list.
void UninstallModule(SetupContext& ctx);

}  // namespace cw
