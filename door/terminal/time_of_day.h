// The door's clock: every time value of the door (EndTime, the inactivity deadline, the
// warnings) is on this scale.
#pragma once

#include <cstdint>

#include "door/terminal/terminal.h"

namespace cw {

// Seconds since midnight from the clock's eight-character time text. A visit that runs past
// midnight keeps counting (86400 and up), and one that runs through a change to or from
// daylight saving time counts the time that passed, so that the limits and the minutes shown
// stay true; the day and the zone's offset counted from are those of the first call.
int32_t TimeOfDay(Terminal& t);

// The same moment with the fraction of a second, for timed waits.
double TimeOfDayExact(Terminal& t);

}  // namespace cw
