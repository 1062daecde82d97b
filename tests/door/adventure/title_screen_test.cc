/*
 * Enters the title screen and follows it until the program ends, checking the bytes sent, the
 * local screen and the state left behind. EnterTitleScreen is run through RunExpecting, which is
 * told the way the program should end: R at the menu gives a normal return, and running out of
 * typed keys gives the inactivity end. The second is useful in itself, since the last screen is
 * then still there to be examined. Replies are queued with Type before the run starts.
 */
#include "door/adventure/title_screen.h"

#include "door/terminal/program_end.h"
#include "door/terminal/send_text.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class TitleScreenTest : public test::AdventureTest {};

// Everything the caller receives from the start of the adventure to the command prompt.
std::string TitleBytes(bool ansi) {
  // One flag drives both fields, so the expected text has colours exactly when ANSI is enabled.
  return test::TitleScreen({.colours = ansi,
                            .ansiEnabled = ansi,
                            .name = "Sir Bob",
                            .minutes = "30",
                            .weapon = "Short Sword",
                            .gold = "500",
                            .armour = "Leather"});
}

class TitleScreenBytesTest : public TitleScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TitleScreenBytesTest, SendsTheTitleScreenAndMenuThenLeavesByR) {
  const bool ansi = GetParam();
  Connect(ansi);
  // Discards what was sent before this point, so that the comparison starts at the title screen.
  platform.ClearSent();
  Type("R\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { EnterTitleScreen(a); });
  EXPECT_EQ(platform.sent(), TitleBytes(ansi) + test::Typed("R") + test::ReturnToHostText(ansi));
  // Leaving at once is not a visit to record: no news file appears and the drop file keeps the
  // host's text.
  EXPECT_FALSE(platform.memory().HasFile(test::kNewsFile));
  EXPECT_EQ(platform.memory().GetFile(test::kDropFile), test::DropFileText());
}

INSTANTIATE_TEST_SUITE_P(AnsiAndPlain, TitleScreenBytesTest, ::testing::Bool());

TEST_F(TitleScreenTest, OnAnXtermEveryClearIsTheAnsiClearAndAllElseStaysByteForByte) {
  platform.SetTerminalType("xterm-256color");
  platform.ClearSent();
  Type("R\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { EnterTitleScreen(a); });
  // Built with form feeds first, then each one is swapped for the ANSI clear, so any other
  // difference from the usual output fails the comparison.
  std::string expected = TitleBytes(true) + test::Typed("R") + test::ReturnToHostText(true);
  int clears = 0;
  // The search starts from the beginning on each turn, so it ends only because kAnsiClear contains
  // no form feed. The count shows that the swap really took place.
  for (size_t at; (at = expected.find('\f')) != std::string::npos; ++clears) {
    expected.replace(at, 1, kAnsiClear);
  }
  // The title screen's own form feed, its ClearScreen, and the two of the way back to the host.
  EXPECT_EQ(clears, 4);
  EXPECT_EQ(platform.sent(), expected);
}

TEST_F(TitleScreenTest, SetsTheProductTextsAndClearsTheStrengthAndAnySpellFlags) {
  // All four flags start at 1, so the checks below can tell those that are cleared from those left
  // alone.
  a.state.StrengthDone = a.state.GoldDone = a.state.CharmDone = a.state.SpellDone = 1;
  t.state.InputLine = "left over";
  Type("R\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { EnterTitleScreen(a); });
  EXPECT_EQ(t.state.ProductName, "Charmwright");
  EXPECT_EQ(t.state.VersionText, "Ver. 1.02a");
  EXPECT_EQ(t.state.ProgramTitle, "Charmwright Ver. 1.02a");
  EXPECT_EQ(t.state.ErrorLine, 10);
  // The version is padded with spaces to ten characters.
  EXPECT_EQ(a.state.VersionField, "1.02a     ");
  EXPECT_EQ(a.state.StrengthDone, 0);
  EXPECT_EQ(a.state.SpellDone, 0);
  // Start-up clears the other two; entering the title screen leaves them.
  EXPECT_EQ(a.state.GoldDone, 1);
  EXPECT_EQ(a.state.CharmDone, 1);
}

TEST_F(TitleScreenTest, ClearsTheWholeLocalScreenAndDrawsTheFrame) {
  platform.screen().Locate(24, 1);
  platform.screen().Write("stale text below the window");
  // No reply: the program ends by inactivity with the menu on the screen.
  RunExpecting(ExitRow::kInactivity, [&] { EnterTitleScreen(a); });
  EXPECT_EQ(RowStart(24, 7), "Sir Bob");
  EXPECT_NE(Row(25).find("Charmwright Ver. 1.02a"), std::string::npos);
  EXPECT_EQ(Row(25).substr(0, 10), "Robin Hood");
}

// A connection setting with the two status lines it should produce and the foreground colour of
// each.
struct ScreenCase {
  bool ansi;
  bool localNode;
  const char* ansiLine;
  int ansiColour;
  const char* nodeLine;
  int nodeColour;
};

// GoogleTest calls this to name a failing case; without it the parameter would be printed as raw
// bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.ansiLine << ", " << c.nodeLine;
}

class TitleScreenLinesTest : public TitleScreenTest,
                             public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TitleScreenLinesTest, ShowsTheAnsiAndNodeLinesInTheirColours) {
  const ScreenCase& c = GetParam();
  if (c.localNode) {
    LocalOnly();
    // The local branch does not go through Connect, so the ANSI setting is put into the drop
    // values directly.
    host.drop.ansiEnabled = c.ansi;
  } else {
    Connect(c.ansi);
  }
  // Zero is an edge case of the gold line: it must appear as the digit 0.
  host.player.gold = 0;
  RunExpecting(ExitRow::kInactivity, [&] { EnterTitleScreen(a); });
  const int ansiRow = RowStartingWith(c.ansiLine);
  ASSERT_NE(ansiRow, 0);
  EXPECT_EQ(platform.screen().At(ansiRow, 1).fg, c.ansiColour);
  // The node line must be directly below the ANSI line. The comparison takes one character more
  // than the text, a space, so a longer text with the same start does not pass.
  EXPECT_EQ(Row(ansiRow + 1).substr(0, std::string(c.nodeLine).size() + 1),
            std::string(c.nodeLine) + " ");
  EXPECT_EQ(platform.screen().At(ansiRow + 1, 1).fg, c.nodeColour);
  EXPECT_NE(RowStartingWith("     Your Gold = 0 "), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleScreenLinesTest,
    ::testing::Values(ScreenCase{true, false, "ANSI ENABLED", 17, "Node 1 Active", 14},
                      ScreenCase{false, false, "ANSI DISABLED", 12, "Node 1 Active", 14},
                      ScreenCase{true, true, "ANSI ENABLED", 17, "LOCAL MODE ENABLED", 2}));

// Keys typed in one run, how the run should end, and how often each screen or message should have
// been sent by then.
struct ReplyCase {
  const char* typed;
  ExitRow end;
  size_t titles;    // title screens shown
  size_t messages;  // invalid-letter messages
  size_t stats;     // statistics screens
  bool forest;      // entered the forest
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << test::ShowKeys(c.typed);
}

class MainMenuTest : public TitleScreenTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(MainMenuTest, ActsOnTheReply) {
  const ReplyCase& c = GetParam();
  Type(c.typed);
  RunExpecting(c.end, [&] { EnterTitleScreen(a); });
  // Each drawing of the title screen sends this text once, so its count is the number of times the
  // menu was shown.
  EXPECT_EQ(SentCount("Charmwright,\r\n"), c.titles);
  EXPECT_EQ(SentCount("Try entering a Valid Letter {E},{R},{Y} or {T}..."), c.messages);
  EXPECT_EQ(SentCount("Player Stats for "), c.stats);
  EXPECT_EQ(Sent(" Your standing at the edge of a dense forest shrouded"), c.forest);
}

const ExitRow kBack = ExitRow::kNormalReturn;
const ExitRow kWaiting = ExitRow::kInactivity;  // left waiting at the next prompt

// "\rT\rt\rR\r" gives the first screen and three repeats, four in all, before R leaves. A capital
// Y at the message's PressEnter opens the statistics, but at the statistics screen's own
// PressEnter it only brings back the menu, so "Y\rY\rR\r" counts one statistics screen and two
// titles.
INSTANTIATE_TEST_SUITE_P(
    Replies, MainMenuTest,
    ::testing::Values(
        // Lower-case letters act like capitals.
        ReplyCase{"r\r", kBack, 1, 0, 0, false}, ReplyCase{"e\r", kWaiting, 1, 0, 0, true},
        ReplyCase{"y\r", kWaiting, 1, 0, 1, false},
        // Enter alone and T show the menu again without a message.
        ReplyCase{"\rT\rt\rR\r", kBack, 4, 0, 0, false},
        // Any other reply gets the message; a capital letter typed at its PressEnter is acted
        // on, anything else shows the menu again.
        ReplyCase{"ER\rR\r", kBack, 1, 1, 0, false}, ReplyCase{"ER\rE\r", kWaiting, 1, 1, 0, true},
        ReplyCase{"X\rY\r", kWaiting, 1, 1, 1, false},
        ReplyCase{"ER\rr\rR\r", kBack, 2, 1, 0, false},
        ReplyCase{"ER\re\rR\r", kBack, 2, 1, 0, false},
        ReplyCase{"ER\r\rR\r", kBack, 2, 1, 0, false},
        ReplyCase{"ER\rT\rR\r", kBack, 2, 1, 0, false},
        // The reply typed at the statistics screen's PressEnter is acted on as typed.
        ReplyCase{"Y\rR\r", kBack, 1, 0, 1, false}, ReplyCase{"Y\rE\r", kWaiting, 1, 0, 1, true},
        ReplyCase{"Y\rY\rR\r", kBack, 2, 0, 1, false},
        ReplyCase{"Y\re\rR\r", kBack, 2, 0, 1, false},
        ReplyCase{"Y\rr\rR\r", kBack, 2, 0, 1, false}));

TEST_F(TitleScreenTest, TheInvalidLetterMessageStaysOnTheLineOfPressEnter) {
  // ER is refused as a whole although it starts with a valid letter; the R after it is read by
  // PressEnter and ends the run.
  Type("ER\rR\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { EnterTitleScreen(a); });
  const std::string expected = "Sir Bob  > ER\r\n" + test::Ansi("1;37;40") +
                               "Try entering a Valid Letter {E},{R},{Y} or {T}..." +
                               test::PressEnter() + test::Typed("R") + test::ReturnToHostText();
  const std::string& sent = platform.sent();
  // The subtraction below is unsigned, so output shorter than the expected tail has to stop the
  // test here.
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
}

}  // namespace
}  // namespace cw
