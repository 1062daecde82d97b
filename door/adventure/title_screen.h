// The title screen and main menu, where the adventure begins (EnterTitleScreen, declared in
// adventure.h): it sets the product texts, draws the screen frame and loops over the title
// screen and menu until the player enters the forest or goes back to the host.
#pragma once

#include "door/adventure/adventure.h"

namespace cw {

// The title screen and menu up to the command prompt.
void ShowTitleScreen(Adventure& a);

}  // namespace cw
