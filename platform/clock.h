// The clock seam: the local wall clock as the programs read it (a calendar date and a time
// of day) and the one way a program waits.
#pragma once

#include <cstdint>
#include <optional>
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
  int utcOffset = 0;  // seconds east of UTC of the local zone at this moment
};

// What a wait may end on besides its deadline (the bits of Clock::Wait's `events`).
enum WaitFor : unsigned {
  kForKey = 1,          // a key of the local keyboard
  kForLineInput = 2,    // a byte from the caller, or the caller's line hanging up
  kForModemChange = 4,  // the modem's clear-to-send or carrier line changing
};

// Why a wait ended.
enum class Wake { kTimeout, kKey, kLineInput, kLineHangUp, kModemChange };

class Clock {
 public:
  virtual ~Clock() = default;

  virtual LocalTime Now() = 0;
  // Blocks until one of `events` happens or `timeout` seconds have passed (no limit without
  // one), using no processor time meanwhile; returns at once when one has happened already.
  // Whatever the program has written goes out first: the caller's line is flushed and the
  // local screen drawn. Nothing else ends it early.
  virtual Wake Wait(unsigned events, std::optional<double> timeout) = 0;
  // A timed pause: a wait for nothing but its end.
  void Sleep(double seconds) { Wait(0, seconds > 0 ? seconds : 0); }
};

// "HH:MM:SS", the eight-character time text.
std::string TimeText(const LocalTime& t);
// "MM-DD-YYYY", the date text.
std::string DateText(const LocalTime& t);
// Seconds since midnight with the fraction of a second.
double SecondsSinceMidnight(const LocalTime& t);
// Days since 1970-01-01 of the time's calendar date (proleptic Gregorian).
int64_t DayNumber(const LocalTime& t);
// The calendar date of a count of days since 1970-01-01 (proleptic Gregorian): DayNumber's
// inverse.
struct CivilDate {
  int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};
CivilDate CivilDateOfDay(int64_t days);
// The calendar date and time of a count of seconds since 1970-01-01 00:00:00, taken as local.
LocalTime LocalTimeFromSeconds(double seconds);

}  // namespace cw
