/*
 * Drives the setup form with scripted keys and checks what it drew, what its state holds and how
 * it ended. A form that runs out of keys is stopped by ScriptExhausted at its next wait, so screen
 * and state can be examined as they stand between two keys. Tests that loop over cases build a
 * fresh SetupRun for each, so no case starts from the item an earlier one left; the others use the
 * fixture's own platform and context.
 */
#include "setup/setup_form.h"

#include <gtest/gtest.h>

#include "setup/setup_screen.h"
#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

using SetupFormTest = SetupTest;

// Everything on the screen, characters and colours.
std::vector<Cell> Cells(const Screen& screen) {
  std::vector<Cell> cells;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) cells.push_back(screen.At(row, col));
  }
  return cells;
}

TEST_F(SetupFormTest, StartsWithTheItemsTheirDefaultsAndHelpLines) {
  // Each item highlighted in turn on a fresh form: the items with their defaults as drawn,
  // the highlighted one in light green, its help line on row 23 with the cursor left after
  // it.
  for (int highlighted = 1; highlighted <= 6; ++highlighted) {
    SCOPED_TRACE(highlighted);
    SetupRun run;
    for (int i = 1; i < highlighted; ++i) run.p.QueueKey(kDown);
    EXPECT_THROW(RunSetupForm(run.ctx), ScriptExhausted);
    const Screen& screen = run.p.screen();
    for (int n = 1; n <= 6; ++n) {
      SCOPED_TRACE(n);
      const std::string& item = kFreshItems[n - 1];
      // Item n stands on row 8 + n from column 12, which is offset 11. Padding it to 58 characters
      // covers columns 12 to 69, so text left behind a shorter item fails too.
      EXPECT_EQ(screen.RowText(8 + n).substr(11, 58), item + std::string(58 - item.size(), ' '));
      for (int col = 12; col < 12 + static_cast<int>(item.size()); ++col) {
        EXPECT_EQ(screen.At(8 + n, col).fg, n == highlighted ? 10 : 2) << col;
      }
    }
    const std::string& help = kHelpLines[highlighted - 1];
    EXPECT_EQ(screen.RowText(23), std::string(9, ' ') + help + std::string(71 - help.size(), ' '));
    // A help line may begin with blanks, so the colour is read at its first visible character.
    EXPECT_EQ(screen.At(23, 10 + static_cast<int>(help.find_first_not_of(' '))).fg, 7);
    // The help lines are 59 characters wide, the install item's 58.
    EXPECT_EQ(screen.CursorRow(), 23);
    // The help starts at column 10: 10 + 59 = 69, and 10 + 58 = 68.
    EXPECT_EQ(screen.CursorCol(), highlighted == 6 ? 68 : 69);
    EXPECT_EQ(run.ctx.state.CurrentItem, highlighted);
    EXPECT_FALSE(run.ctx.state.ModuleInstalled);
    EXPECT_FALSE(run.ctx.state.ConfigSaved);
  }
}

TEST_F(SetupFormTest, TheHighlightWrapsAroundAtBothEnds) {
  // Five Downs from item 1 reach item 6 and a sixth wraps to 1; a single Up from item 1 wraps to
  // 6.
  const struct {
    std::vector<std::string> keys;
    int item;
  } cases[] = {
      {{kDown, kDown, kDown, kDown, kDown}, 6},
      {{kDown, kDown, kDown, kDown, kDown, kDown}, 1},
      {{kUp}, 6},
      {{kUp, kUp}, 5},
      {{kDown, kDown, kUp}, 2},
  };
  for (const auto& c : cases) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    SetupContext& context = run.ctx;
    for (const std::string& key : c.keys) platform.QueueKey(key);
    EXPECT_THROW(RunSetupForm(context), ScriptExhausted);
    EXPECT_EQ(context.state.CurrentItem, c.item);
    for (int n = 1; n <= 6; ++n)
      EXPECT_EQ(platform.screen().At(8 + n, 12).fg, n == c.item ? 10 : 2) << n;
    EXPECT_EQ(platform.screen().RowText(23).substr(9, kHelpLines[c.item - 1].size()),
              kHelpLines[c.item - 1]);
  }
}

TEST_F(SetupFormTest, OnlyArrowKeysMoveTheHighlight) {
  // P and H share the arrows' codes; Left and Right are arrows that do not move.
  for (const std::string& key :
       std::vector<std::string>{"P", "H", "p", "x", std::string("\0K", 2), std::string("\0M", 2)}) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    SetupContext& context = run.ctx;
    platform.QueueKey(key);
    EXPECT_THROW(RunSetupForm(context), ScriptExhausted);
    EXPECT_EQ(context.state.CurrentItem, 1) << key;
  }
}

TEST_F(SetupFormTest, MovingShowsTheSameScreenAsAFullRedraw) {
  // Five Downs reach item 6, two Ups go back to 4 and the last Down ends on 5, so the path moves
  // both ways before the comparison.
  Keys({kDown, kDown, kDown, kDown, kDown, kUp, kUp, kDown});
  RunUntilWaiting();
  ASSERT_EQ(state.CurrentItem, 5);

  ScriptedPlatform fresh;
  SetupContext drawn(fresh.clock(), fresh.console(), fresh.speaker(), fresh.files());
  // Set before ReturnToForm, which draws the highlight and help line for the item in the state.
  drawn.state.CurrentItem = 5;
  fresh.screen().SetCursorVisible(false);
  ReturnToForm(drawn);
  EXPECT_EQ(Cells(p.screen()), Cells(fresh.screen()));
}

TEST_F(SetupFormTest, EnterOnAValueItemStartsTypingAtColumn40) {
  // From item 1 this highlights item 4, whose row is 8 + 4 = 12.
  Down(3);
  Keys({kEnter});
  RunUntilWaiting();
  const Screen& screen = p.screen();
  EXPECT_EQ(screen.CursorRow(), 12);
  EXPECT_EQ(screen.CursorCol(), 40);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorStartLine(), 1);
  EXPECT_EQ(screen.Foreground(), 10);
}

TEST_F(SetupFormTest, AfterAnActionTheWholeFormIsDrawnAgain) {
  // Install before any save: a notice on row 21, then the form again on item 1.
  Down(5);
  Keys({kEnter});
  RunUntilWaiting();
  EXPECT_EQ(Row(21), std::string(80, ' '));
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_EQ(At(9, 12).fg, 10);
  EXPECT_EQ(TextAt(14, 12, 19), "Install Charmwright");
  // The redraw has wiped the notice, so its two-second pause is the trace that it was shown.
  EXPECT_EQ(p.sleeps(), std::vector<double>{2});
}

TEST_F(SetupFormTest, EscShowsTheClosingScreenAndEnds) {
  Down(2);
  RunToEnd();
  // The closing screen is cleared at the end; its one pause and its 17 tones are what remains to
  // show that it ran.
  EXPECT_EQ(p.sleeps(), std::vector<double>{3});
  EXPECT_EQ(p.tones().size(), 17u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(At(12, 40).fg, 7);
  EXPECT_EQ(At(12, 40).bg, 0);
}

TEST_F(SetupFormTest, AWaitWithoutAKeyboardEndsInsteadOfHanging) {
  p.SetHasKeyboard(false);
  EXPECT_THROW(RunSetupForm(ctx), KeyboardLost);
}

TEST_F(SetupFormTest, WaitingForAKeyTakesTheFirstThatComes) {
  // The key comes 12.5 seconds into the scripted time. Elapsed must read the same afterwards, so
  // the wait may end neither early nor late.
  p.QueueKey("A", 12.5);
  EXPECT_EQ(WaitForKey(ctx), "A");
  EXPECT_DOUBLE_EQ(p.Elapsed(), 12.5);
}

}  // namespace
}  // namespace cw::test
