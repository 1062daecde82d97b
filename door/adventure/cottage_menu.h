// The cottage menu: the three spells, the statistics and the way out, which leads back to
// the host or, once a spell was performed in this run, into the encounter.
#pragma once

#include "door/adventure/adventure.h"

namespace cw {

// Loops over the menu; never returns.
[[noreturn]] void CottageMenu(Adventure& a);

// The menu up to its prompt.
void ShowCottageMenu(Adventure& a);

// The way out without a spell: the walk back, nothing saved, and back to the host.
[[noreturn]] void LeaveCottage(Adventure& a);

}  // namespace cw
