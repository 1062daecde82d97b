// The player statistics screen, shown from the main menu and from the cottage menu.
#pragma once

#include "door/adventure/adventure.h"

namespace cw {

// Shows the record's values, waits at PressEnter (whose reply the calling menu goes on
// with) and clears the screen. Negative forest fights are set to 0 in the record on the way.
void ShowPlayerStats(Adventure& a);

}  // namespace cw
