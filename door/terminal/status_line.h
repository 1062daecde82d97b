// The two-row status bar at the foot of the local screen: the player, the program's title and
// the minutes left, which the time limit (time_limit.h) computes.
#pragma once

#include <cstddef>

#include "door/terminal/terminal.h"

namespace cw {

// The column at which the status bar centres a text.
int CentreColumn(size_t length);

// Draws both status rows and sets the text window to rows 1-23.
void DrawFrame(Terminal& t);

// Rewrites the time display when the minutes left have changed.
void UpdateStatusLine(Terminal& t);

}  // namespace cw
