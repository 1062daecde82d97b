#include "door/terminal/status_line.h"

#include "door/terminal/send_text.h"
#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class StatusLineTest : public test::TerminalTest {
 protected:
  void SendLine(const std::string& text) {
    t.state.CurrentText = text;
    SendText(t);
  }
  std::string TimeDisplay() { return Row(25).substr(66, 14); }
};

TEST_F(StatusLineTest, MinutesLeftRoundDown) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{29 * 60 + 59, " 29"}, {59, " 0"}, {60, " 1"}, {0, " 0"}, {-1, "-1"}, {-61, "-2"}};
  for (const Case& c : cases) {
    TimeLeft(c.seconds);
    EXPECT_EQ(MinutesLeftText(t), c.text) << c.seconds;
  }
}

TEST_F(StatusLineTest, CentringColumn) {
  EXPECT_EQ(CentreColumn(22), 28);  // "Charmwright Ver. 1.02a"
  EXPECT_EQ(CentreColumn(7), 36);
  EXPECT_EQ(CentreColumn(100), 1);
}

TEST_F(StatusLineTest, TheFrameDrawsBothRowsAndSendsTheYellowBlanks) {
  ConnectCaller();
  TimeLeft(29 * 60 + 59);
  t.state.PlayerName = "Sir Bob";
  t.state.PlayerLevel = 3;
  t.state.UserFirstName = std::string("  John") + std::string(24, ' ');
  t.state.UserLastName = std::string("Smith") + std::string(25, ' ');
  t.state.ProgramTitle = "Charmwright Ver. 1.02a";
  DrawFrame(t);
  const Screen& screen = platform.screen();
  EXPECT_EQ(Row(24), "Sir Bob" + std::string(28, ' ') + "Level 3" + std::string(38, ' '));
  EXPECT_EQ(screen.At(24, 1), (Cell{'S', 1, 3}));
  EXPECT_EQ(screen.At(24, 36), (Cell{'L', 4, 3}));
  EXPECT_EQ(screen.At(24, 80), (Cell{' ', 1, 3}));
  EXPECT_EQ(Row(25), "John Smith" + std::string(17, ' ') + "Charmwright Ver. 1.02a" +
                         std::string(17, ' ') + "Time Left 29" + std::string(2, ' '));
  EXPECT_EQ(screen.At(25, 1), (Cell{'J', 8, 3}));
  EXPECT_EQ(screen.At(25, 28), (Cell{'C', 1, 3}));
  EXPECT_EQ(screen.At(25, 67), (Cell{'T', 8, 3}));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 1, 3}));
  EXPECT_EQ(screen.At(1, 80), (Cell{' ', 14, 0}));
  EXPECT_EQ(t.state.ShownMinutes, " 29");
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(platform.sent(), Ansi("1;33;40") + std::string(80, ' ') + "\r\n");
}

TEST_F(StatusLineTest, AChangeOfMinutesBlanksTheWholeOldDisplay) {
  TimeLeft(10 * 60 + 1);
  DrawFrame(t);
  EXPECT_EQ(TimeDisplay(), "Time Left 10  ");
  platform.screen().Locate(7, 12);
  UpdateStatusLine(t);
  EXPECT_EQ(TimeDisplay(), "Time Left 10  ");  // unchanged: nothing written
  platform.Advance(2);
  UpdateStatusLine(t);
  EXPECT_EQ(TimeDisplay(), "Time Left 9   ");
  EXPECT_EQ(platform.screen().At(25, 78), (Cell{' ', 8, 3}));
  EXPECT_EQ(platform.screen().CursorRow(), 7);
  EXPECT_EQ(platform.screen().CursorCol(), 12);
  EXPECT_EQ(platform.screen().Foreground(), 14);
  EXPECT_EQ(platform.screen().WindowBottom(), 23);
}

TEST_F(StatusLineTest, TheLastThreeMinutesAreWarnedOnceEach) {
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

TEST_F(StatusLineTest, AStartWithUnderAMinuteLeftGetsNoWarning) {
  ConnectCaller(false);
  TimeLeft(50);
  SendLine("abc");
  EXPECT_EQ(platform.sent(), "abc\r\n");
}

TEST_F(StatusLineTest, OutputAfterTheLimitRepeatsInRedAndEndsWithDtrRaised) {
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
            (std::vector<std::string>{"in 3FC", "close", "out 3FC 0B"}));
}

TEST_F(StatusLineTest, InLocalModeWarningsAndTheLimitAreLocalOnly) {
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

TEST_F(StatusLineTest, AVisitAcrossMidnightKeepsCountingTheTimeLeft) {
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

}  // namespace
}  // namespace cw
