#include "door/terminal/time_of_day.h"

namespace cw {

namespace {

// What puts the local time of day on the scale of the first call: a day for each midnight
// passed since, less the change of the zone's offset from UTC since (a change to or from
// daylight saving time moves the wall clock, not the time that has passed).
int64_t SecondsToAdd(Terminal& t, const LocalTime& now) {
  const int64_t day = DayNumber(now);
  if (t.state.FirstDay < 0) {
    t.state.FirstDay = day;
    t.state.FirstUtcOffset = now.utcOffset;
  }
  return (day - t.state.FirstDay) * 86400 - (now.utcOffset - t.state.FirstUtcOffset);
}

}  // namespace

int32_t TimeOfDay(Terminal& t) {
  const LocalTime now = t.clock.Now();
  return static_cast<int32_t>(SecondsToAdd(t, now) + now.hour * 3600 + now.minute * 60 +
                              now.second);
}

double TimeOfDayExact(Terminal& t) {
  const LocalTime now = t.clock.Now();
  return static_cast<double>(SecondsToAdd(t, now)) + SecondsSinceMidnight(now);
}

}  // namespace cw
