// The save at the end of a visit.
#pragma once

#include <cstdint>

#include "door/adventure/adventure.h"

namespace cw {

// Flag 1 writes the player record held in memory back to PLAYER.DAT, then rewrites the drop
// file with the minutes the status bar shows; any other flag does nothing. Failures are
// RuntimeErrors for the error trap.
void SaveVisit(Adventure& a, int16_t flag);

}  // namespace cw
