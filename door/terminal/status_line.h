// The caller's time limit and the two-row status bar at the foot of the local screen.
#pragma once

#include <string>

#include "door/terminal/terminal.h"

namespace cw {

// Minutes left: (EndTime - TimeOfDay) / 60, rounded down.
int32_t MinutesLeft(Terminal& t);
// The same as BASIC writes a number in text: " 29", "-1".
std::string MinutesLeftText(Terminal& t);

// The column at which the status bar centres a text.
int CentreColumn(size_t length);

// Draws both status rows and sets the text window to rows 1-23.
void DrawFrame(Terminal& t);

// Rewrites the time display when the minutes left have changed.
void UpdateStatusLine(Terminal& t);

// Once for each of the last three minutes: the warning line, a bell for the caller, and the
// interrupted output once more.
void TimeWarning(Terminal& t);

// After EndTime: the interrupted output again in bright red, "TIME LIMIT EXCEEDED!", and
// the end of the program.
void CheckTimeLimit(Terminal& t);

}  // namespace cw
