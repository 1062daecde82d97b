// The form's key loop: arrows move the highlight, Enter acts on the highlighted item, Esc
// shows the closing screen and ends the run.
#pragma once

#include <stdexcept>
#include <string>

#include "setup/setup_state.h"

namespace cw {

// The local keyboard went away while the program waited for a key (its terminal closed).
struct KeyboardLost : std::runtime_error {
  KeyboardLost() : std::runtime_error("the local keyboard went away") {}
};

// Blocks until a key is waiting and returns it as ReadKey does (never empty).
std::string WaitForKey(SetupContext& ctx);

// Draws the whole form again: item 6 as ModuleInstalled says, the fixed parts, the items.
void ReturnToForm(SetupContext& ctx);

// Enter on the highlighted item: the field editor, the save, install or uninstall.
void ActOnItem(SetupContext& ctx);

// The form from its first drawing until Esc has shown the closing screen.
void RunSetupForm(SetupContext& ctx);

}  // namespace cw
