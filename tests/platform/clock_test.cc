/*
 * Checks time texts and day arithmetic on fixed times, so no result depends on when it runs.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(Clock, TextsHaveTheClassicForms) {
  // The last field is in microseconds: 250000 becomes the .25 in the seconds below.
  const LocalTime t{2026, 3, 7, 9, 5, 4, 250000};
  EXPECT_EQ(TimeText(t), "09:05:04");
  EXPECT_EQ(DateText(t), "03-07-2026");
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(t), 9 * 3600 + 5 * 60 + 4.25);
}

TEST(Clock, DayNumbersAndSecondsRoundTrip) {
  const LocalTime t{2024, 2, 29, 23, 59, 59, 0};
  EXPECT_EQ(DayNumber(LocalTime{1970, 1, 1}), 0);
  // The leap day must count, so 1 March directly follows it.
  EXPECT_EQ(DayNumber(LocalTime{2024, 3, 1}) - DayNumber(t), 1);
  const LocalTime back =
      LocalTimeFromSeconds(static_cast<double>(DayNumber(t)) * 86400 + SecondsSinceMidnight(t));
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.month, 2);
  EXPECT_EQ(back.day, 29);
  EXPECT_EQ(TimeText(back), "23:59:59");
}

}  // namespace
}  // namespace cw
