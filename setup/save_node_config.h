// Item 5: writes the node configuration file IGM<node>.DAT into the module directory.
#pragma once

#include <string>

#include "setup/setup_state.h"

namespace cw {

// The file a save writes for these values: module directory + "IGM" + node number + ".DAT",
// with no backslash added.
std::string NodeConfigFileName(const SavedValues& values);

// Writes the form's values (blanks removed) and highlights item 6. When the file cannot be
// written, shows the notice and keeps the earlier save, if any.
void SaveNodeConfig(SetupContext& ctx);

}  // namespace cw
