#include "door/terminal/send_text.h"

#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class SendTextTest : public test::TerminalTest {};

struct ColourCase {
  void (*operation)(Terminal&);
  int fg;
  const char* parameters;
};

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
      ScriptedPlatform fresh;
      Terminal term{fresh.clock(), fresh.console(), fresh.line(), fresh.files(), {}};
      SetUpPort(term, PortSettings{1, 2400, 0, ansi, false});
      term.state.CurrentText = "Y";
      c.operation(term);
      EXPECT_EQ(fresh.sent(), ansi ? Ansi(c.parameters) + "Y" : "Y") << c.parameters;
      EXPECT_EQ(fresh.screen().At(1, 1), (Cell{'Y', static_cast<uint8_t>(c.fg), 0}))
          << c.parameters;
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
  EXPECT_EQ(t.state.StayOnLine, 0);
  EXPECT_EQ(t.state.CurrentText, "");
  EXPECT_EQ(platform.screen().CursorCol(), 15);
}

TEST_F(SendTextTest, AnEmptyTextOnTheLineSendsNothingButStillChecksTheCarrier) {
  ConnectCaller();
  platform.HangUp();
  t.state.StayOnLine = 1;
  const auto end = RunToEnd([&] { SendText(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  EXPECT_EQ(platform.sent(), "");
}

TEST_F(SendTextTest, AnEmptyTextOnTheLineStillRunsTheTimeChecks) {
  ConnectCaller();
  TimeLeft(0);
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
  EXPECT_EQ(platform.sent(), Ansi("0;32;40") + "[" + Ansi("1;32;40") + "E]nter\r\n");
  EXPECT_EQ(RowStart(1, 8), "[E]nter ");
  EXPECT_EQ(platform.screen().At(1, 2).fg, 10);
  EXPECT_EQ(platform.screen().At(1, 4).fg, 10);  // the plain rest keeps the last colour
}

TEST_F(SendTextTest, BackticksAndControlBytesAreSentUnchanged) {
  ConnectCaller(false);
  t.state.CurrentText = "and says..`How dare you";
  SendText(t);
  EXPECT_EQ(platform.sent(), "and says..`How dare you\r\n");
  EXPECT_EQ(RowStart(1, 12), "and says..`H");
}

TEST_F(SendTextTest, ClearScreenClearsTheWindowAndSendsAFormFeedLine) {
  ConnectCaller();
  platform.screen().Locate(24, 1);
  platform.screen().Write("status");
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

TEST_F(SendTextTest, LocalModeNeverTouchesTheLine) {
  LocalOnly();
  EXPECT_EQ(t.state.LocalNode, 1);
  EXPECT_EQ(t.state.LocalMode, 1);
  t.state.CurrentText = "hello";
  ColorGreen(t);
  SendText(t);
  ClearScreen(t);
  t.state.StayOnLine = 1;
  SendText(t);
  EXPECT_FALSE(platform.lineOpen());
  EXPECT_EQ(platform.sent(), "");
  EXPECT_TRUE(platform.portLog().empty());  // not opened, no register read or written
}

TEST_F(SendTextTest, ALocalCommandLineLeavesTheDropFilesPortAlone) {
  t.state.LocalMode = 1;
  ConnectCaller();
  EXPECT_EQ(t.state.LocalNode, 0);
  t.state.CurrentText = "x";
  SendText(t);
  EXPECT_TRUE(platform.portLog().empty());
}

}  // namespace
}  // namespace cw
