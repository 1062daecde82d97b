#include "door/terminal/time_limit.h"

#include "door/terminal/send_text.h"
#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class TimeLimitTest : public test::TerminalTest {
 protected:
  void SendLine(const std::string& text) {
    t.state.CurrentText = text;
    SendText(t);
  }
};

TEST_F(TimeLimitTest, MinutesLeftRoundDown) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{29 * 60 + 59, " 29"}, {59, " 0"}, {60, " 1"}, {0, " 0"}, {-1, "-1"}, {-61, "-2"}};
  for (const Case& c : cases) {
    TimeLeft(c.seconds);
    EXPECT_EQ(MinutesLeftText(t), c.text) << c.seconds;
  }
}

TEST_F(TimeLimitTest, EndTimeFallsOneMinuteBeforeTheHostsAllowance) {
  struct Case {
    int minutes;
    int secondsFromNow;
  } cases[] = {{30, 29 * 60}, {1, 0}, {0, -60}, {32767, 32766 * 60}};
  for (const Case& c : cases) {
    t.state.EndTimeSet = false;
    SetEndTime(t, c.minutes);
    EXPECT_EQ(t.state.EndTime, TimeOfDay(t) + c.secondsFromNow) << c.minutes;
    EXPECT_TRUE(t.state.EndTimeSet);
  }
}

TEST_F(TimeLimitTest, TheChecksWaitForEndTime) {
  ConnectCaller(false);
  t.state.EndTime = TimeOfDay(t) - 1;  // not set yet: a port failure at set-up ends as itself
  SendLine("abc");
  EXPECT_EQ(platform.sent(), "abc\r\n");
}

TEST_F(TimeLimitTest, AWaitWakesWhenTheMinutesShownChangeOrTheInputDeadlinePasses) {
  struct Case {
    int endIn;        // EndTime, seconds from now
    int deadlineIn;   // InputDeadline, seconds from now
    double fraction;  // of the current second already gone
    double wake;
  } cases[] = {
      {601, 300, 0.0, 2.0},    // 10 minutes left until EndTime - 600 + 1, two seconds on
      {630, 300, 0.0, 31.0},   // the minutes drop 31 seconds on
      {630, 10, 0.0, 11.0},    // the deadline passes first, in the second after it
      {630, 10, 0.25, 10.75},  // counted from the exact moment
      {60, 300, 0.5, 0.5},     // a minute left: the display drops to 0 in the next second
      {-5, -5, 0.0, 1.0},      // both past: the next whole second
  };
  for (const Case& c : cases) {
    platform.SetTime(LocalTime{2026, 12, 22, 12, 0, 0, static_cast<int>(c.fraction * 1e6)});
    t.state.EndTime = TimeOfDay(t) + c.endIn;
    t.state.InputDeadline = TimeOfDay(t) + c.deadlineIn;
    EXPECT_DOUBLE_EQ(SecondsToNextWake(t), c.wake) << c.endIn << " " << c.deadlineIn;
  }
}

TEST_F(TimeLimitTest, TheLastThreeMinutesAreWarnedOnceEach) {
  ConnectCaller(false);
  TimeLeft(150);
  SendLine("abc");
  const std::string warning2 = "** You have 2 minutes remaining! **";
  EXPECT_EQ(platform.sent(), "abc\r\n" + warning2 + "\n\aabc\r\n");
  EXPECT_EQ(RowStart(1, 4), "abc ");
  EXPECT_EQ(RowStart(2, warning2.size()), warning2);
  EXPECT_EQ(RowStart(3, 4), "abc ");
  platform.ClearSent();
  SendLine("def");
  EXPECT_EQ(platform.sent(), "def\r\n");  // the same minute: no second warning
  platform.Advance(60);
  platform.ClearSent();
  SendLine("ghi");
  EXPECT_EQ(platform.sent(), "ghi\r\n** You have 1 minutes remaining! **\n\aghi\r\n");
}

TEST_F(TimeLimitTest, AStartWithUnderAMinuteLeftGetsNoWarning) {
  ConnectCaller(false);
  TimeLeft(50);
  SendLine("abc");
  EXPECT_EQ(platform.sent(), "abc\r\n");
}

TEST_F(TimeLimitTest, OutputAfterTheLimitRepeatsInRedAndEndsWithDtrRaised) {
  ConnectCaller();
  TimeLeft(0);  // one minute left in the drop file: the limit is the starting second
  SendLine("first");
  EXPECT_EQ(platform.sent(), "first\r\n");
  platform.Advance(1);
  platform.ClearSent();
  const auto end = RunToEnd([&] { SendLine("abc"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kTimeLimit);
  EXPECT_EQ(platform.sent(), "abc\r\n" + Ansi("1;31;40") + "abcTIME LIMIT EXCEEDED!\r");
  EXPECT_EQ(RowStart(2, 4), "abc ");
  EXPECT_EQ(RowStart(3, 24), "abcTIME LIMIT EXCEEDED! ");
  EXPECT_EQ(platform.screen().At(3, 1).fg, 12);
  EXPECT_EQ(platform.screen().CursorRow(), 4);
  const auto& log = platform.portLog();
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"read control", "close", "write control DTR RTS"}));
}

TEST_F(TimeLimitTest, InLocalModeWarningsAndTheLimitAreLocalOnly) {
  LocalOnly();
  TimeLeft(150);
  SendLine("abc");
  EXPECT_EQ(RowStart(2, 12), "** You have ");
  platform.Advance(151);
  const auto end = RunToEnd([&] { SendLine("x"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kTimeLimit);
  EXPECT_TRUE(platform.portLog().empty());
}

TEST_F(TimeLimitTest, AVisitAcrossMidnightKeepsCountingTheTimeLeft) {
  platform.SetTime(LocalTime{2026, 12, 22, 23, 59, 0});
  t.state.FirstDay = -1;
  TimeLeft(30 * 60);
  platform.Advance(120);  // 00:01:00 the next day
  EXPECT_EQ(MinutesLeftText(t), " 28");
  platform.Advance(28 * 60 + 1);  // 00:29:01, past the limit
  LocalOnly();
  t.state.CurrentText = "x";
  const auto end = RunToEnd([&] { SendText(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kTimeLimit);
}

TEST_F(TimeLimitTest, AChangeOfTheZonesOffsetMovesNeitherTheTimeLeftNorTheLimit) {
  LocalOnly();
  for (const int change : {3600, -3600}) {
    platform.SetTime(LocalTime{2026, 10, 25, 0, 59, 0});
    t.state.FirstDay = -1;
    platform.ChangeZoneOffset(change, 60);
    TimeLeft(10 * 60);
    platform.Advance(120);
    EXPECT_EQ(MinutesLeftText(t), " 8") << change;
    platform.Advance(8 * 60);  // at EndTime: not past it yet
    t.state.CurrentText = "x";
    SendText(t);
    platform.Advance(1);
    const auto end = RunToEnd([&] { SendText(t); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->row, ExitRow::kTimeLimit) << change;
  }
}

}  // namespace
}  // namespace cw
