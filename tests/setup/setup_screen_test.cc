/*
 * Checks the setup program's drawing against exact rows and colours: the form after its start, the
 * error notice with its sound, and the closing screen. Rows and columns count from 1, and a
 * character is one byte, so column c of a row is offset c - 1 of its text. Sounds and pauses are
 * recorded by the scripted platform, which lets the tests compare their pitch, length and number.
 */
#include "setup/setup_screen.h"

#include <gtest/gtest.h>

#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

// `text` placed at `col` of an otherwise blank 80-column row.
std::string RowWith(std::initializer_list<std::pair<int, std::string>> parts) {
  // Each part overwrites as many blanks as it is long, so the row stays 80 wide as long as the
  // part ends by column 80. A part at column 10 starts at offset 9, and a later part wins where
  // two overlap.
  std::string row(80, ' ');
  for (const auto& [col, text] : parts)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

// Failures are reported at these lines and not at the caller's, so a caller that loops needs
// SCOPED_TRACE to tell which row failed.
void ExpectColour(const Cell& cell, int fg, int bg) {
  EXPECT_EQ(cell.fg, fg);
  EXPECT_EQ(cell.bg, bg);
}

using SetupScreenTest = SetupTest;

TEST_F(SetupScreenTest, TheFormAfterStartShowsEveryPartInPlace) {
  RunUntilWaiting();

  // The rule fills columns 1 to 78 and leaves 79 and 80 blank. The 59 characters of `across` fit
  // between the frame's corners in columns 10 and 70.
  const std::string rule(78, '\xC4');
  const std::string across(59, '\xCD');
  const std::string side = RowWith({{10, "\xBA"}, {70, "\xBA"}});
  // One entry more than the 25 rows, so that the index is the row number. An entry left empty
  // stands for a blank row and is filled in before it is compared.
  std::string expected[26];
  expected[1] = RowWith({{7, "          Custom Charmwright Installation Program ver 1.01a"}});
  expected[5] = RowWith({{1, rule}});
  expected[7] = RowWith({{10, "\xC9" + across + "\xBB"}});
  // Sides go on first for the whole height of the frame; the item rows 9 to 14 are then replaced
  // by rows that hold the item as well.
  for (int row = 8; row <= 18; ++row) expected[row] = side;
  for (int n = 1; n <= 6; ++n)
    expected[8 + n] = RowWith({{10, "\xBA"}, {12, kFreshItems[n - 1]}, {70, "\xBA"}});
  expected[19] = RowWith({{10, "\xC8" + across + "\xBC"}});
  expected[23] = RowWith({{10, kHelpLines[0]}});
  expected[24] = RowWith({{1, rule}});
  expected[25] = RowWith({{2, " USE CAPS "}, {68, "Esc to QUIT"}});
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    // The wording of these rows is not pinned: they must be blank up to column 6, hold some text,
    // and show it in one colour.
    if (row >= 2 && row <= 4) {
      // The credits: light green text from column 7 on.
      EXPECT_EQ(TextAt(row, 1, 6), "      ");
      EXPECT_NE(Row(row), std::string(80, ' '));
      for (int col = 7; col <= 80; ++col) {
        if (At(row, col).ch != ' ') ExpectColour(At(row, col), 10, 0);
      }
      continue;
    }
    if (expected[row].empty()) expected[row] = std::string(80, ' ');
    EXPECT_EQ(Row(row), expected[row]);
  }

  // The title starts at column 7 with ten blanks, so its first visible character is at column 17.
  ExpectColour(At(1, 17), 10, 0);
  for (int col : {1, 78}) {
    ExpectColour(At(5, col), 5, 0);
    ExpectColour(At(24, col), 5, 0);
  }
  for (auto [row, col] :
       {std::pair{7, 10}, {7, 40}, {7, 70}, {13, 10}, {13, 70}, {19, 10}, {19, 69}}) {
    ExpectColour(At(row, col), 7, 0);
  }
  ExpectColour(At(9, 12), 10, 0);  // the highlighted item
  ExpectColour(At(9, 40), 10, 0);  // and its value
  for (int row = 10; row <= 14; ++row) ExpectColour(At(row, 12), 2, 0);
  ExpectColour(At(23, 24), 7, 0);
  // The label with its blank on either side takes columns 2 to 11, and both ends must carry its
  // background.
  ExpectColour(At(25, 2), 17, 2);
  ExpectColour(At(25, 11), 17, 2);
  ExpectColour(At(25, 68), 2, 0);
  EXPECT_FALSE(p.screen().CursorVisible());
}

TEST_F(SetupScreenTest, NoticesSoundTheirSweepAndHandleTheCursorAsAsked) {
  // The sweeps rise by 1 Hz per tone with both ends included: 800 to 1300 makes 501 tones, 37 to
  // 70 makes 34. The high sweep is run with and without hiding the cursor, which shows that the
  // two choices are independent.
  const struct {
    NoticeSound sound;
    bool hideCursor;
    double firstHz, lastHz;
    size_t count;
    double seconds;
  } cases[] = {
      {NoticeSound::kHighSweep, true, 800, 1300, 501, 0.002 * kTick},
      {NoticeSound::kHighSweep, false, 800, 1300, 501, 0.002 * kTick},
      {NoticeSound::kLowSweep, false, 37, 70, 34, 0.25 * kTick},
  };
  for (const auto& c : cases) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    SetupContext& context = run.ctx;
    Screen& screen = platform.screen();
    // Made visible first, so a hidden cursor afterwards can only be the notice's doing.
    screen.SetCursorVisible(true);
    ShowErrorNotice(context, "The File 3RDMENU.TXT does not exist.", 17, c.sound, c.hideCursor);

    // Started at column 17, the 36 characters end at column 52; both ends are checked for colour
    // below.
    EXPECT_EQ(screen.RowText(21).substr(16, 36), "The File 3RDMENU.TXT does not exist.");
    EXPECT_EQ(screen.RowText(21).substr(0, 16), std::string(16, ' '));
    EXPECT_EQ(screen.At(21, 17).fg, 12);
    EXPECT_EQ(screen.At(21, 52).fg, 12);
    // The notice leaves the cursor at the start of the next row and the colours at 2 on 0, which
    // is what later output begins with.
    EXPECT_EQ(screen.CursorRow(), 22);
    EXPECT_EQ(screen.CursorCol(), 1);
    EXPECT_EQ(screen.Foreground(), 2);
    EXPECT_EQ(screen.Background(), 0);
    EXPECT_EQ(screen.CursorVisible(), !c.hideCursor);

    const auto& tones = platform.tones();
    ASSERT_EQ(tones.size(), c.count);
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_DOUBLE_EQ(tones[i].hz, c.firstHz + static_cast<double>(i));
      EXPECT_DOUBLE_EQ(tones[i].seconds, c.seconds);
    }
    EXPECT_DOUBLE_EQ(tones.back().hz, c.lastHz);
    EXPECT_EQ(platform.sleeps(), std::vector<double>{2});
  }
}

TEST_F(SetupScreenTest, TheClosingScreenShowsTheBandAndThePanel) {
  // Drawn on its own because ShowExitScreen ends by clearing the screen, after which there is
  // nothing left to compare.
  DrawExitScreen(ctx);
  // Six times the 12 characters of the name and its blank, plus 8 more, make the full 80 columns.
  const std::string band =
      "Charmwright Charmwright Charmwright Charmwright Charmwright Charmwright Charmwri";
  for (int row : {1, 6, 20, 24}) {
    EXPECT_EQ(Row(row), band) << row;
    ExpectColour(At(row, 1), 8, 0);
    ExpectColour(At(row, 80), 8, 0);
  }
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(TextAt(7, 1, 9), band.substr(0, 9));
  EXPECT_EQ(TextAt(7, 10, 61), "\xC9" + std::string(59, '\xCD') + "\xBB");
  EXPECT_EQ(TextAt(19, 10, 61), "\xC8" + std::string(59, '\xCD') + "\xBC");
  // Right of the panel the band goes on at its own column 71 and does not start again, as if the
  // panel lay on top of it.
  EXPECT_EQ(TextAt(7, 71, 10), band.substr(70, 10));
  for (auto [row, col] : {std::pair{7, 10}, {7, 70}, {12, 10}, {12, 70}, {19, 10}, {19, 40}}) {
    ExpectColour(At(row, col), 9, 1);
  }
  EXPECT_EQ(TextAt(8, 10, 61), "\xBA" + std::string(59, '\xDB') + "\xBA");
  // The fill is coloured 1 on 0, while the text laid over it is 11 on 1.
  ExpectColour(At(8, 11), 1, 0);
  ExpectColour(At(18, 69), 1, 0);
  EXPECT_EQ(TextAt(9, 11, 15), std::string(15, '\xDB'));
  EXPECT_EQ(TextAt(9, 26, 31), "Thank you for using our Program");
  EXPECT_EQ(TextAt(12, 30, 23), "For support of this IGM");
  EXPECT_EQ(TextAt(13, 26, 31), "please read the README supplied");
  EXPECT_EQ(TextAt(14, 35, 13), "with this IGM");
  ExpectColour(At(9, 26), 11, 1);
  ExpectColour(At(14, 47), 11, 1);
  // The text starts at column 35 and ends at 47, so the fill resumes at 48 and runs 22 columns to
  // 69, just inside the frame.
  EXPECT_EQ(TextAt(14, 48, 22), std::string(22, '\xDB'));
}

TEST_F(SetupScreenTest, TheClosingScreenSoundsWaitsAndLeavesAClearedGreyScreen) {
  ShowExitScreen(ctx);
  const auto& tones = p.tones();
  ASSERT_EQ(tones.size(), 17u);
  for (size_t i = 0; i < tones.size(); ++i) {
    // Steps of 7 Hz from 125: the last of the 17 tones is 125 + 7 * 16 = 237 Hz.
    EXPECT_DOUBLE_EQ(tones[i].hz, 125 + 7 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(tones[i].seconds, 1.5 * kTick);
  }
  EXPECT_EQ(p.sleeps(), std::vector<double>{3});
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
    ExpectColour(At(row, 1), 7, 0);
  }
  EXPECT_EQ(p.screen().Foreground(), 7);
}

}  // namespace
}  // namespace cw::test
