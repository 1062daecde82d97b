// The walk through the misty forest to the cottage, chosen by E in the main menu.
#pragma once

#include "door/adventure/adventure.h"

namespace cw {

// The four forest screens, the arrival at the cottage with its news entry, then the cottage
// menu. Never returns.
[[noreturn]] void ForestWalk(Adventure& a);

}  // namespace cw
