/*
 * Checks which bytes the text, colour and clear operations send to the caller and what they leave
 * on the local screen. A test sets up a port, puts its text in t.state.CurrentText, runs an
 * operation, then compares platform.sent() with the screen's cells and cursor. CurrentText is used
 * up by the call, so it is filled again before the next piece. StayOnLine holds back the line end
 * for one SendText. Hang-ups and time limits surface as a ProgramEnd, which RunToEnd catches.
 */
#include "door/terminal/send_text.h"

#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class SendTextTest : public test::TerminalTest {};

// One colour in its two numberings: fg is the number in a screen cell, parameters the text between
// ESC[ and m. They differ in order too: blue is 1 on the screen but 34 in the sequence, red 4 but
// 31.
struct ColourCase {
  void (*operation)(Terminal&);
  int fg;
  const char* parameters;
};

// A bright colour adds 8 to the screen number and turns the leading 0 into 1: blue is 1 with
// 0;34;40, bright blue 9 with 1;34;40. Blinking blue adds 16 to blue, giving 17, and leads with 5.
const ColourCase kColourCases[] = {{ColorBlinkBlue, 17, "5;34;40"},
                                   {ColorBlue, 1, "0;34;40"},
                                   {ColorGreen, 2, "0;32;40"},
                                   {ColorCyan, 3, "0;36;40"},
                                   {ColorRed, 4, "0;31;40"},
                                   {ColorMagenta, 5, "0;35;40"},
                                   {ColorBrown, 6, "0;33;40"},
                                   {ColorGrey, 7, "0;37;40"},
                                   {ColorBrightBlue, 9, "1;34;40"},
                                   {ColorBrightGreen, 10, "1;32;40"},
                                   {ColorBrightCyan, 11, "1;36;40"},
                                   {ColorBrightRed, 12, "1;31;40"},
                                   {ColorBrightMagenta, 13, "1;35;40"},
                                   {ColorYellow, 14, "1;33;40"},
                                   {ColorWhite, 15, "1;37;40"},
                                   {ColorBlack, 0, "0;40;;40"}};

TEST_F(SendTextTest, EachColourSendsItsSequenceWithAnsiAndOnlyTheTextWithout) {
  for (bool ansi : {true, false}) {
    for (const ColourCase& c : kColourCases) {
      // A new platform for each case starts with nothing sent and the cursor at the top left, so
      // the checks can use fixed positions. It comes before the terminal, which is built from its
      // parts.
      ScriptedPlatform fresh;
      Terminal term{fresh.clock(), fresh.console(), fresh.line(), fresh.files(), {}};
      SetUpPort(term, PortSettings{1, 2400, 0, ansi, false});
      term.state.CurrentText = "Y";
      c.operation(term);
      EXPECT_EQ(fresh.sent(), ansi ? Ansi(c.parameters) + "Y" : "Y") << c.parameters;
      // The local screen shows the colour in both passes; the ansi setting decides only what goes
      // down the line.
      EXPECT_EQ(fresh.screen().At(1, 1), (Cell{'Y', static_cast<uint8_t>(c.fg), 0}))
          << c.parameters;
      // Column 2, still on the first row's text: a colour operation writes its piece without a
      // line end.
      EXPECT_EQ(fresh.screen().CursorCol(), 2);
      EXPECT_EQ(term.state.CurrentText, "");
    }
  }
}

TEST_F(SendTextTest, AnEmptyLineSendsCarriageReturnAndLineFeed) {
  ConnectCaller();
  SendText(t);
  EXPECT_EQ(platform.sent(), "\r\n");
  EXPECT_EQ(platform.screen().CursorRow(), 2);
}

TEST_F(SendTextTest, StayOnLineWritesWithoutALineEndAndIsReset) {
  ConnectCaller();
  t.state.CurrentText = "Your command, ";
  t.state.StayOnLine = 1;
  SendText(t);
  EXPECT_EQ(platform.sent(), "Your command, ");
  // The flag holds for one call, so a caller of SendText must set it again for each piece that is
  // to stay on the line.
  EXPECT_EQ(t.state.StayOnLine, 0);
  EXPECT_EQ(t.state.CurrentText, "");
  // The text is 14 characters long, its trailing blank included, so the cursor waits in column 15.
  EXPECT_EQ(platform.screen().CursorCol(), 15);
}

TEST_F(SendTextTest, AnEmptyTextOnTheLineSendsNothingButStillChecksTheCarrier) {
  ConnectCaller();
  platform.HangUp();
  // With no text and no line end there is no byte to write, so only the carrier check can end the
  // program here.
  t.state.StayOnLine = 1;
  const auto end = RunToEnd([&] { SendText(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  EXPECT_EQ(platform.sent(), "");
}

TEST_F(SendTextTest, AnEmptyTextOnTheLineStillRunsTheTimeChecks) {
  ConnectCaller();
  TimeLeft(0);
  // The limit counts as passed only after EndTime: TimeLeft(0) puts it in the current second, and
  // one second more goes past it.
  platform.Advance(1);
  t.state.StayOnLine = 1;
  const auto end = RunToEnd([&] { SendText(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kTimeLimit);
}

TEST_F(SendTextTest, ColouredPiecesAndSendTextMakeOneLine) {
  ConnectCaller();
  t.state.CurrentText = "[";
  ColorGreen(t);
  t.state.CurrentText = "E";
  ColorBrightGreen(t);
  t.state.CurrentText = "]nter";
  SendText(t);
  // SendText adds no sequence of its own, so "]nter" follows the E directly and only the last
  // piece brings the line end.
  EXPECT_EQ(platform.sent(), Ansi("0;32;40") + "[" + Ansi("1;32;40") + "E]nter\r\n");
  EXPECT_EQ(RowStart(1, 8), "[E]nter ");
  EXPECT_EQ(platform.screen().At(1, 2).fg, 10);
  EXPECT_EQ(platform.screen().At(1, 4).fg, 10);  // the plain rest keeps the last colour
}

TEST_F(SendTextTest, BackticksAndControlBytesAreSentUnchanged) {
  ConnectCaller(false);
  // The backtick is not taken as the start of a colour code: it goes down the line and fills a
  // screen cell like any other character.
  t.state.CurrentText = "and says..`How dare you";
  SendText(t);
  EXPECT_EQ(platform.sent(), "and says..`How dare you\r\n");
  EXPECT_EQ(RowStart(1, 12), "and says..`H");
}

TEST_F(SendTextTest, ClearScreenClearsTheWindowAndSendsAFormFeedLine) {
  ConnectCaller();
  platform.screen().Locate(24, 1);
  platform.screen().Write("status");
  // Row 24 is written while it can still be reached; from here the window ends at row 23, and the
  // clear must stay inside it.
  platform.screen().SetWindow(1, 23);
  t.state.CurrentText = "old text";
  SendText(t);
  platform.ClearSent();
  ClearScreen(t);
  EXPECT_EQ(platform.sent(), "\f\r\n");
  EXPECT_EQ(Row(1), std::string(80, ' '));  // no glyph for the form feed
  EXPECT_EQ(RowStart(24, 6), "status");
  EXPECT_EQ(platform.screen().CursorRow(), 2);
  EXPECT_EQ(platform.screen().CursorCol(), 1);
}

// A clear as each terminal gets it: the ANSI home and clear where a form feed would only move
// down a line, and only while the colour sequences are on; the form feed everywhere else.
// The line end after it stays, so the cursor ends on the second row either way.
TEST(ClearScreenOnTerminals, TerminalsThatTakeFormFeedAsALineFeedGetTheAnsiClear) {
  // ESC[2J erases without moving the cursor, so ESC[H has to take it home as well.
  const std::string ansiClear = "\x1b[H\x1b[2J\r\n";
  // The type is compared without regard to case, and a shared beginning is not enough:
  // xterm-256color is treated as xterm is, but vt100-am gets the form feed although vt100 gets the
  // ANSI clear.
  struct Case {
    const char* type;
    bool ansi;
    std::string sent;
  } cases[] = {
      {"xterm", true, ansiClear},
      {"xterm-256color", true, ansiClear},
      {"XTERM-256COLOR", true, ansiClear},  // as telnet clients name it
      {"screen.xterm-256color", true, ansiClear},
      {"tmux-256color", true, ansiClear},
      {"rxvt-unicode", true, ansiClear},
      {"putty", true, ansiClear},
      {"linux", true, ansiClear},
      {"vt100", true, ansiClear},
      {"VT102", true, ansiClear},
      {"vt220", true, ansiClear},
      {"xterm", false, "\f\r\n"},  // no colour sequences: the classic bytes
      {"vt100-am", true, "\f\r\n"},
      {"vt52", true, "\f\r\n"},
      {"ansi", true, "\f\r\n"},
      {"ansi-bbs", true, "\f\r\n"},
      {"syncterm", true, "\f\r\n"},
      {"dumb", true, "\f\r\n"},
      {"", true, "\f\r\n"},  // unknown, or no answer
  };
  for (const Case& c : cases) {
    ScriptedPlatform platform;
    Terminal t{platform.clock(), platform.console(), platform.line(), platform.files(), {}};
    platform.SetTerminalType(c.type);
    SetUpPort(t, PortSettings{1, 2400, 0, c.ansi, false});
    // Puts something on row 1, so that the blank row checked below proves the local screen was
    // cleared, whichever bytes the caller got.
    t.state.CurrentText = "old text";
    SendText(t);
    platform.ClearSent();
    ClearScreen(t);
    EXPECT_EQ(platform.sent(), c.sent) << c.type << (c.ansi ? " with ANSI" : " without");
    EXPECT_EQ(platform.screen().CursorRow(), 2) << c.type;
    EXPECT_EQ(platform.screen().RowText(1), std::string(80, ' ')) << c.type;
  }
}

TEST_F(SendTextTest, OnlyALoneFormFeedIsAClearAndOtherTextKeepsItsFormFeeds) {
  platform.SetTerminalType("xterm");
  ConnectCaller();
  t.state.CurrentText = "a\fb";
  SendText(t);
  t.state.CurrentText = "\f";
  // ClearScreen would send this terminal the ANSI clear, but a form feed sent with StayOnLine goes
  // out as the plain byte, without a line end.
  t.state.StayOnLine = 1;
  SendText(t);
  EXPECT_EQ(platform.sent(), "a\fb\r\n\f");
}

TEST_F(SendTextTest, LocalModeNeverTouchesTheLine) {
  LocalOnly();
  EXPECT_EQ(t.state.LocalNode, 1);
  EXPECT_EQ(t.state.LocalMode, 1);
  t.state.CurrentText = "hello";
  ColorGreen(t);
  SendText(t);
  ClearScreen(t);
  // With a caller this empty send would still check the carrier; in local mode even that must not
  // read the port.
  t.state.StayOnLine = 1;
  SendText(t);
  EXPECT_FALSE(platform.lineOpen());
  EXPECT_EQ(platform.sent(), "");
  EXPECT_TRUE(platform.portLog().empty());  // not opened, no register read or written
}

TEST_F(SendTextTest, ALocalCommandLineLeavesTheDropFilesPortAlone) {
  // Set before the port is set up, as set-up is where the line would be opened. The settings still
  // name COM1, so LocalNode stays 0, while port 0 in the test above sets both flags.
  t.state.LocalMode = 1;
  ConnectCaller();
  EXPECT_EQ(t.state.LocalNode, 0);
  t.state.CurrentText = "x";
  SendText(t);
  EXPECT_TRUE(platform.portLog().empty());
}

}  // namespace
}  // namespace cw
