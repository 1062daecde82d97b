// The encounter: the way out of the cottage once a spell was performed in this run. The
// player may make a pass at the caster; the clock decides how the night goes. Every ending
// saves the visit and goes back to the host.
#pragma once

#include "door/adventure/adventure.h"

namespace cw {

// Lucky on an even second of the clock.
bool LuckTest(Adventure& a);

// Never returns.
[[noreturn]] void Encounter(Adventure& a);

}  // namespace cw
