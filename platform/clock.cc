/*
 * Turns clock readings into texts, seconds and day numbers, and counts back into dates. Both
 * calendar conversions start the year on 1 March and work in eras of 400 years, or 146097 days, so
 * that a leap day is the last day of its year. LocalTimeFromSeconds takes its date from
 * CivilDateOfDay.
 */
#include "platform/clock.h"

#include <cstdio>

#include "platform/basic_text.h"

namespace cw {

std::string TimeText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string DateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

double SecondsSinceMidnight(const LocalTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.microsecond / 1e6;
}

// Howard Hinnant's days_from_civil.
int64_t DayNumber(const LocalTime& t) {
  const int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (t.month + 9) % 12;
  // Days since 1 March: for 1 January 1970 mp is 10 and this is 306, and the final sum comes to 0.
  const int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalTime LocalTimeFromSeconds(double seconds) {
  const double whole = FloorValue(seconds);
  // Flooring keeps the rest within 0 to 86399 before 1970 too: -1 gives day -1 and 23:59:59.
  int64_t days = static_cast<int64_t>(FloorValue(whole / 86400));
  int64_t rest = static_cast<int64_t>(whole) - days * 86400;
  LocalTime t;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.microsecond = static_cast<int>((seconds - whole) * 1e6 + 0.5);
  // Rounding can reach a full million, which is held at 999999 rather than carried into the
  // second.
  if (t.microsecond >= 1000000) t.microsecond = 999999;
  const CivilDate date = CivilDateOfDay(days);
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
  return t;
}

// Howard Hinnant's civil_from_days.
CivilDate CivilDateOfDay(int64_t days) {
  days += 719468;  // days since 0000-03-01
  // Division truncates towards zero, so a negative count is shifted first to land in the era
  // below.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);  // from March
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace cw
