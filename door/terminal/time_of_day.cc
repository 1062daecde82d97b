#include "door/terminal/time_of_day.h"

namespace cw {

namespace {

int64_t DaysSinceFirst(Terminal& t, const LocalTime& now) {
  const int64_t day = DayNumber(now);
  if (t.state.FirstDay < 0) t.state.FirstDay = day;
  return day - t.state.FirstDay;
}

}  // namespace

int32_t TimeOfDay(Terminal& t) {
  const LocalTime now = t.clock.Now();
  const int64_t days = DaysSinceFirst(t, now);
  return static_cast<int32_t>(days * 86400 + now.hour * 3600 + now.minute * 60 + now.second);
}

double TimeOfDayExact(Terminal& t) {
  const LocalTime now = t.clock.Now();
  return static_cast<double>(DaysSinceFirst(t, now)) * 86400.0 + SecondsSinceMidnight(now);
}

}  // namespace cw
