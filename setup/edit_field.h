// The line editor of items 1-4 and the check of the host directory that decides whether
// item 6 installs or uninstalls.
#pragma once

#include <string>
#include <string_view>

#include "setup/setup_state.h"

namespace cw {

// Whether `key` may be typed into item `number` (1-4). The space is taken apart from this.
bool KeyFitsItem(int number, std::string_view key);

// Why the editor of item `number` (1-4) would not take `value` typed whole and accepted with
// Enter (a character it refuses, or more than it holds), as a sentence; "" when it would.
std::string FieldRefusal(int number, std::string_view value);

// Edits item `number` (1-4) at column 40 of its row until Enter, then highlights the next
// item; an entry longer than the item takes is blanked and typed again.
void EditField(SetupContext& ctx, int number);

// Reads the host's 3RDMENU.TXT and notes whether it lists the module. When the file cannot
// be read, shows the notice, starts the form over and returns false.
bool CheckHostMenu(SetupContext& ctx);

}  // namespace cw
