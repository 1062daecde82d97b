/*
 * Turns a local time into the time line's base in seconds and restarts the line at zero.
 */
#include "platform/scripted/scripted_platform.h"

namespace cw {

ScriptedPlatform::ScriptedPlatform() {
  SetTime(LocalTime{});
}

void ScriptedPlatform::SetTime(const LocalTime& t) {
  time_.base = static_cast<double>(DayNumber(t)) * 86400.0 + SecondsSinceMidnight(t);
  time_.now = 0;
  time_.zoneChanges.clear();
}

}  // namespace cw
