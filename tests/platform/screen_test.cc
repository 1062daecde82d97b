/*
 * Exercises the 25 by 80 text screen held in memory: its cells, cursor, colours and scrolling
 * window. Rows and columns count from 1, and each cell keeps a character with its foreground and
 * background. Writing starts at the cursor in the current colour, and a line end on the window's
 * last row scrolls the rows of the window alone. Setting the window also moves the cursor, so the
 * order of Locate, SetWindow and Write matters in these tests.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"

namespace cw {
namespace {

TEST(Screen, StartsBlankGreyOnBlackWithCursorAtTopLeft) {
  Screen screen;
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
}

TEST(Screen, WritesInTheCurrentColourAndLeavesTheCursorBehindTheText) {
  Screen screen;
  screen.SetColour(17, 3);
  screen.Locate(5, 10);
  screen.Write("Hi`");
  EXPECT_EQ(screen.At(5, 10), (Cell{'H', 17, 3}));
  EXPECT_EQ(screen.At(5, 12), (Cell{'`', 17, 3}));
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorCol(), 13);
}

TEST(Screen, ControlBytesAreStoredAsGlyphs) {
  Screen screen;
  // The explicit length is the count of bytes. Five control bytes fill columns 1 to 5, so the
  // carriage return and line feed move the cursor no differently from letters.
  screen.Write(std::string("\x1b\x0c\r\n\a", 5));
  EXPECT_EQ(screen.At(1, 1).ch, 0x1b);
  EXPECT_EQ(screen.At(1, 5).ch, 0x07);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 6);
}

TEST(Screen, LineEndGoesToColumnOneOfTheNextRow) {
  Screen screen;
  screen.WriteLine("abc");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(Screen, OutputScrollsInsideTheWindowOnly) {
  Screen screen;
  screen.Locate(24, 1);
  screen.Write("status row");
  // The status row is written first because this call moves the cursor to row 1, where the loop's
  // output then begins.
  screen.SetWindow(1, 23);
  for (int i = 1; i <= 24; ++i) screen.WriteLine("line " + std::to_string(i));
  // 24 lines and their line ends take 25 rows: the window scrolled twice.
  EXPECT_EQ(screen.RowText(1).substr(0, 7), "line 3 ");
  EXPECT_EQ(screen.RowText(22).substr(0, 7), "line 24");
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(24).substr(0, 10), "status row");
  EXPECT_EQ(screen.CursorRow(), 23);
}

TEST(Screen, ScrolledRowsKeepTheirColoursAndTheNewRowIsBlankInTheCurrentColour) {
  Screen screen;
  screen.SetWindow(2, 3);
  screen.SetColour(12, 4);
  screen.WriteLine("red");
  screen.SetColour(3, 1);
  screen.WriteLine("cyan");  // the window's last row: the window scrolls
  EXPECT_EQ(screen.At(2, 1), (Cell{'c', 3, 1}));
  EXPECT_EQ(screen.At(3, 1), (Cell{' ', 3, 1}));
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 7, 0}));  // above the window: untouched
  EXPECT_EQ(screen.At(4, 1), (Cell{' ', 7, 0}));  // below it too
}

TEST(Screen, AWindowOfTheLastRowAloneScrollsOnlyItself) {
  Screen screen;
  screen.Locate(24, 1);
  screen.Write("above");
  screen.SetWindow(25, 25);
  screen.SetColour(14, 2);
  screen.WriteLine("gone");
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
  // The only row of the window scrolls away at the line end, so its replacement is blank in 14 on
  // 2 right up to column 80.
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 14, 2}));
  EXPECT_EQ(screen.RowText(24).substr(0, 5), "above");
}

TEST(Screen, WrapsAtColumnEightyAndAFullRowWaitsForTheNextCharacter) {
  Screen screen;
  screen.SetWindow(1, 3);
  screen.Locate(3, 1);
  screen.Write(std::string(80, 'x'));
  // The last row of the window is full, but nothing has scrolled yet.
  EXPECT_EQ(screen.RowText(3), std::string(80, 'x'));
  // After the 80th character the cursor stays at column 80 and the wrap is merely noted. The next
  // character carries it out: the window scrolls, the full row moves from 3 to 2, and "y" lands in
  // column 1.
  EXPECT_TRUE(screen.WrapPending());
  EXPECT_EQ(screen.CursorCol(), 80);
  screen.Write("y");
  EXPECT_EQ(screen.RowText(2), std::string(80, 'x'));
  EXPECT_EQ(screen.RowText(3).substr(0, 2), "y ");
  EXPECT_EQ(screen.CursorCol(), 2);
}

TEST(Screen, AFullRowFollowedByALineEndTakesOneRow) {
  Screen screen;
  screen.Write(std::string(80, 'x'));
  // The line end uses up the pending wrap. Were both carried out, the cursor would be on row 3.
  screen.NewLine();
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(Screen, TheLastScreenRowFilledOutsideTheWindowDoesNotScroll) {
  Screen screen;
  screen.SetWindow(1, 23);
  screen.Locate(1, 1);
  screen.Write("top");
  screen.Locate(25, 1);
  screen.SetColour(1, 3);
  // Row 25 lies below the window, and filling it to column 80 leaves "top" in place on row 1. A
  // status row can thus be painted over its full width.
  screen.Write(std::string(80, ' '));
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "top");
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 1, 3}));
}

TEST(Screen, ClearWindowKeepsTheRowsOutsideIt) {
  Screen screen;
  screen.Locate(24, 1);
  screen.Write("keep");
  screen.SetWindow(1, 23);
  // SetWindow has moved the cursor from row 24 to row 1, so this text falls inside the window and
  // is cleared with it.
  screen.Write("gone");
  screen.SetColour(14, 1);
  screen.ClearWindow();
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 14, 1}));
  EXPECT_EQ(screen.RowText(24).substr(0, 4), "keep");
  EXPECT_EQ(screen.CursorRow(), 1);
  // Unlike ClearWindow, this reaches row 24 although the window still ends at 23.
  screen.ClearAll();
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
}

TEST(Screen, SetWindowPutsTheCursorOnItsFirstRow) {
  Screen screen;
  screen.Locate(10, 10);
  screen.SetWindow(5, 20);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(Screen, ArgumentsOutsideTheScreenAreFailureFive) {
  Screen screen;
  // The unary plus turns each lambda into a plain function pointer; without it the lambdas would
  // have different types and the list none to deduce. Most values lie just past a limit, such as
  // row 26 of 25, and the last window has its top below its bottom.
  for (auto bad : {+[](Screen& s) { s.Locate(26, 1); }, +[](Screen& s) { s.Locate(1, 0); },
                   +[](Screen& s) { s.SetColour(32, 0); }, +[](Screen& s) { s.SetColour(1, 8); },
                   +[](Screen& s) { s.SetWindow(24, 2); }}) {
    try {
      bad(screen);
      // This records the failure without throwing, so the loop still tries the remaining calls.
      ADD_FAILURE() << "no failure";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
}

TEST(Screen, CursorVisibilityAndShapeAreKept) {
  Screen screen;
  screen.SetCursorVisible(false);
  screen.SetCursorShape(1, 7);
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorStartLine(), 1);
  EXPECT_EQ(screen.CursorEndLine(), 7);
}

}  // namespace
}  // namespace cw
