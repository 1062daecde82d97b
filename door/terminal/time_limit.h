// The caller's time limit: EndTime from the minutes the host allows, the minutes left, the
// warnings of the last three minutes, the end of the program once the time is up, and the
// moment a wait for a key must wake for the minutes shown to change. Every time is on the
// TimeOfDay scale (time_of_day.h), which keeps counting past midnight. The status bar
// (status_line.h) only draws what this computes.
#pragma once

#include <cstdint>
#include <string>

#include "door/terminal/terminal.h"

namespace cw {

// Start-up: EndTime = TimeOfDay + 60 x (minutesLeft - 1), rounded to a whole number, so that
// the limit falls one minute before the end of the host's allowance. The checks below stay
// off until this has run.
void SetEndTime(Terminal& t, int32_t minutesLeft);

// Minutes left: (EndTime - TimeOfDay) / 60, rounded down.
int32_t MinutesLeft(Terminal& t);
// The same as BASIC writes a number in text: " 29", "-1".
std::string MinutesLeftText(Terminal& t);

// How long a wait for a key may block: until the next second at which the minutes left
// change (the status bar then shows the new value) or the inactivity deadline InputDeadline
// passes, whichever comes first, and until the next whole second at least.
double SecondsToNextWake(Terminal& t);

// Once for each of the last three minutes: the warning line, a bell for the caller, and the
// interrupted output once more. Called by every SendText.
void TimeWarning(Terminal& t);

// After EndTime: the interrupted output again in bright red, "TIME LIMIT EXCEEDED!", and
// the end of the program. Called by every SendText, before TimeWarning.
void CheckTimeLimit(Terminal& t);

}  // namespace cw
