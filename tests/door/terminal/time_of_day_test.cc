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

}  // namespace
}  // namespace cw
