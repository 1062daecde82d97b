/*
 * Checks the two status rows below the caller's window: player and level on row 24, user name,
 * program title and minutes left on row 25. DrawFrame paints both and records the minutes in
 * ShownMinutes; UpdateStatusLine later rewrites the time display when the minutes change and puts
 * the cursor and colour back. The tests read the rows from the scripted screen and move its clock
 * to change the minutes.
 */
#include "door/terminal/status_line.h"

#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class StatusLineTest : public test::TerminalTest {
 protected:
  // substr counts from 0, so this is columns 67 to 80, the last 14 of the row.
  std::string TimeDisplay() { return Row(25).substr(66, 14); }
};

TEST_F(StatusLineTest, CentringColumn) {
  // Columns count from 1: 22 characters from column 28 end at 49, leaving 27 blanks before and 31
  // after. A text wider than the screen starts at column 1.
  EXPECT_EQ(CentreColumn(22), 28);  // "Charmwright Ver. 1.02a"
  EXPECT_EQ(CentreColumn(7), 36);
  EXPECT_EQ(CentreColumn(100), 1);
}

TEST_F(StatusLineTest, TheFrameDrawsBothRowsAndSendsTheYellowBlanks) {
  ConnectCaller();
  TimeLeft(29 * 60 + 59);
  t.state.PlayerName = "Sir Bob";
  t.state.PlayerLevel = 3;
  // Both names are padded to 30 characters; the frame must trim both ends and join them with one
  // blank.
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
  // The leading blank stands where a minus sign would go, and is not shown twice on the row.
  EXPECT_EQ(t.state.ShownMinutes, " 29");
  // The window stops above the status rows, so scrolling game text cannot move them.
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  // The status rows are local only: the caller gets just the 80 yellow blanks and a line end.
  EXPECT_EQ(platform.sent(), Ansi("1;33;40") + std::string(80, ' ') + "\r\n");
}

TEST_F(StatusLineTest, AChangeOfMinutesBlanksTheWholeOldDisplay) {
  // 601 seconds show as 10 minutes; two seconds later 599 show as 9.
  TimeLeft(10 * 60 + 1);
  DrawFrame(t);
  EXPECT_EQ(TimeDisplay(), "Time Left 10  ");
  platform.screen().Locate(7, 12);
  UpdateStatusLine(t);
  EXPECT_EQ(TimeDisplay(), "Time Left 10  ");  // unchanged: nothing written
  platform.Advance(2);
  UpdateStatusLine(t);
  EXPECT_EQ(TimeDisplay(), "Time Left 9   ");
  // Column 78 held the 0 of "10". Colour 8 shows that the display's own blank replaced it.
  EXPECT_EQ(platform.screen().At(25, 78), (Cell{' ', 8, 3}));
  EXPECT_EQ(platform.screen().CursorRow(), 7);
  EXPECT_EQ(platform.screen().CursorCol(), 12);
  EXPECT_EQ(platform.screen().Foreground(), 14);
  EXPECT_EQ(platform.screen().WindowBottom(), 23);
}

// A host that gives a caller ten thousand minutes or more: the display is one column too
// long for its place, and it ends at the screen's edge instead of scrolling the screen.
TEST_F(StatusLineTest, FiveDigitsOfMinutesEndAtTheEdgeAndLeaveBothRowsInPlace) {
  t.state.PlayerName = "Sir Bob";
  t.state.PlayerLevel = 3;
  TimeLeft(10000 * 60 + 1);
  DrawFrame(t);
  EXPECT_EQ(Row(24), "Sir Bob" + std::string(28, ' ') + "Level 3" + std::string(38, ' '));
  // The 15 characters need columns 66 to 80, one further left than usual.
  EXPECT_EQ(Row(25).substr(65), "Time Left 10000");
  EXPECT_EQ(platform.screen().At(25, 66), (Cell{'T', 8, 3}));
  platform.screen().Locate(7, 12);
  platform.Advance(2);
  UpdateStatusLine(t);
  EXPECT_EQ(Row(24), "Sir Bob" + std::string(28, ' ') + "Level 3" + std::string(38, ' '));
  // With four digits the text starts at column 67 again, so the old T in column 66 must be blanked
  // too.
  EXPECT_EQ(Row(25).substr(65), " Time Left 9999");
  EXPECT_EQ(platform.screen().CursorRow(), 7);
  EXPECT_EQ(platform.screen().CursorCol(), 12);
}

}  // namespace
}  // namespace cw
