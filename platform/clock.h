// The local wall clock as the programs read it: a calendar date and a time of day.
#pragma once

#include <cstdint>
#include <string>

namespace cw {

struct LocalTime {
  int year = 1995;
  int month = 11;  // 1-12
  int day = 4;     // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

// "HH:MM:SS", the eight-character time text.
std::string TimeText(const LocalTime& t);
// "MM-DD-YYYY", the date text.
std::string DateText(const LocalTime& t);
// Seconds since midnight with the fraction of a second.
double SecondsSinceMidnight(const LocalTime& t);
// Days since 1970-01-01 of the time's calendar date (proleptic Gregorian).
int64_t DayNumber(const LocalTime& t);
// The calendar date and time of a count of seconds since 1970-01-01 00:00:00, taken as local.
LocalTime LocalTimeFromSeconds(double seconds);

}  // namespace cw
