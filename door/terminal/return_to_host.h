// The normal way out: the player goes back to the host game, which carries on with the
// same caller.
#pragma once

#include "door/terminal/terminal.h"

namespace cw {

// Shows "Entering the 'Other Places' Square", clears both screens, raises DTR and ends the
// program (status 0). Never returns.
[[noreturn]] void ReturnToHost(Terminal& t);

}  // namespace cw
