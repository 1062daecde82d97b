#include "door/terminal/time_of_day.h"

#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

class TimeOfDayTest : public test::TerminalTest {};

TEST_F(TimeOfDayTest, CountsWholeSecondsSinceMidnight) {
  platform.SetTime(LocalTime{2026, 12, 22, 13, 45, 30, 900000});
  EXPECT_EQ(TimeOfDay(t), 13 * 3600 + 45 * 60 + 30);
  EXPECT_DOUBLE_EQ(TimeOfDayExact(t), 13 * 3600 + 45 * 60 + 30.9);
}

TEST_F(TimeOfDayTest, KeepsCountingPastMidnight) {
  platform.SetTime(LocalTime{2026, 12, 31, 23, 59, 59});
  EXPECT_EQ(TimeOfDay(t), 86399);
  platform.Advance(2);
  EXPECT_EQ(TimeOfDay(t), 86401);
}

// The wall clock jumps at a change to or from daylight saving time; the count goes on by the
// time that passed, also where the change takes the date back or on.
TEST_F(TimeOfDayTest, KeepsCountingThroughAChangeOfTheZonesOffset) {
  struct Case {
    LocalTime start;
    int change;  // seconds the zone's offset changes by, 30 seconds after the start
  } const cases[] = {
      {LocalTime{2026, 3, 29, 0, 59, 50}, 3600},   // 01:00 GMT becomes 02:00 BST
      {LocalTime{2026, 11, 1, 1, 59, 50}, -3600},  // 02:00 EDT becomes 01:00 EST
      {LocalTime{2026, 9, 5, 23, 59, 50}, -3600},  // a zone that goes back at midnight
      {LocalTime{2026, 4, 4, 23, 59, 50}, 3600},   // and one that springs past it
      {LocalTime{2026, 4, 5, 1, 59, 50}, -1800},   // a half-hour change (Lord Howe)
  };
  for (const Case& c : cases) {
    platform.SetTime(c.start);
    platform.ChangeZoneOffset(c.change, 30);
    t.state.FirstDay = -1;
    const int32_t first = TimeOfDay(t);
    platform.Advance(29);
    EXPECT_EQ(TimeOfDay(t), first + 29) << c.change;
    platform.Advance(2);
    EXPECT_EQ(TimeOfDay(t), first + 31) << c.change;
    EXPECT_DOUBLE_EQ(TimeOfDayExact(t), first + 31.0) << c.change;
  }
}

}  // namespace
}  // namespace cw
