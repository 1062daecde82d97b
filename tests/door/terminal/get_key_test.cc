/*
 * Feeds keys and caller bytes to GetKey and checks the line it leaves in InputLine, the echo on
 * both sides and the time it waited. Input is queued on the scripted platform, some of it with a
 * delay in seconds, and the platform's own clock measures the waits. One call yields one line;
 * answers after a semicolon stay in TypeAhead and feed the following calls before anything new is
 * waited for. The last tests check EraseLastChar, which rubs out on the local screen, directly at
 * the screen's edges.
 */
#include "door/terminal/get_key.h"

#include "door/terminal/send_text.h"
#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class GetKeyTest : public test::TerminalTest {
 protected:
  // ANSI is off so that the sent text holds no colour sequences. Thirty minutes are left, well
  // over the five of the inactivity limit, so that limit is the one reached first. The window ends
  // at row 23, which keeps scrolling away from the time display on row 25.
  void SetUp() override {
    ConnectCaller(false);
    TimeLeft(30 * 60);
    platform.screen().SetWindow(1, 23);
  }
};

TEST_F(GetKeyTest, WritesThePromptThenCollectsALineWithEchoOnBothSides) {
  t.state.CurrentText = "Your command > ";
  platform.QueueLineBytes("E\r");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "E");
  EXPECT_EQ(platform.sent(), "Your command > E\r\n");
  EXPECT_EQ(RowStart(1, 16), "Your command > E");
  EXPECT_EQ(platform.screen().CursorRow(), 2);
  // The prompt is used up by the call, so the next GetKey does not write it again unless
  // CurrentText is set anew.
  EXPECT_EQ(t.state.CurrentText, "");
  EXPECT_EQ(t.state.StayOnLine, 0);
}

TEST_F(GetKeyTest, EnterAloneGivesTheEmptyLine) {
  platform.QueueKey("\r");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "");
  EXPECT_EQ(platform.sent(), "\r\n");
}

TEST_F(GetKeyTest, SemicolonsQueueTheNextAnswersWhichAreEchoedAsIfTyped) {
  platform.QueueLineBytes("E;Y;T\r");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "E");
  // Each semicolon becomes a carriage return: "E;Y;T" and Enter give "E" now and leave "Y\rT\r",
  // one ended line for each later call.
  EXPECT_EQ(t.state.TypeAhead, "Y\rT\r");
  platform.ClearSent();
  t.state.CurrentText = "> ";
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "Y");
  EXPECT_EQ(platform.sent(), "> Y\r\n");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "T");
  EXPECT_EQ(t.state.TypeAhead, "");
  EXPECT_DOUBLE_EQ(platform.Elapsed(), 0);  // nothing was waited for
}

TEST_F(GetKeyTest, BackspaceErasesOnBothSidesAndBellErasesLikeIt) {
  // Traced through: the first backspace finds nothing, A and B are typed, B is rubbed out, C is
  // typed, the bell rubs it out, and D leaves "AD". Each erasure is echoed as backspace, blank,
  // backspace.
  platform.QueueLineBytes(std::string("\bAB\bC\aD\r"));
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "AD");
  // The first backspace met an empty line and did nothing.
  EXPECT_EQ(platform.sent(), "AB\b \bC\b \bD\r\n");
  EXPECT_EQ(RowStart(1, 3), "AD ");
}

TEST_F(GetKeyTest, DelFromTheCallerOrTheKeyboardRubsOutAsBackspaceDoes) {
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, A, B and C would become part of the escape.
  platform.QueueLineBytes(
      "\x7f"
      "AB\x7f"
      "C");
  // The delays keep the order across the two sources: the local DEL arrives after the caller's C
  // and before the D.
  platform.QueueKey("\x7f", 1);
  platform.QueueLineBytes("D\r", 2);
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "AD");
  EXPECT_EQ(platform.sent(), "AB\b \bC\b \bD\r\n");
  EXPECT_EQ(RowStart(1, 3), "AD ");
}

TEST_F(GetKeyTest, ALineQueuesAtMostAHundredAnswersAndDropsTheRest) {
  // The first semicolon ends the line itself, and each later one ends a queued answer. With 100
  // semicolons, 99 empty answers and the Y make exactly 100. With 101, the empty answers alone
  // fill the queue and the Y is dropped.
  struct Case {
    std::string line;
    std::string inputLine;
    std::string typeAhead;
  } cases[] = {
      {std::string(4096, ';'), "", std::string(kMostTypedAhead, '\r')},
      {"E" + std::string(99, ';') + "Y", "E", std::string(98, '\r') + "Y\r"},
      {"E" + std::string(100, ';') + "Y", "E", std::string(99, '\r') + "Y\r"},
      {"E" + std::string(101, ';') + "Y", "E", std::string(100, '\r')},
      {"E" + std::string(150, ';') + "Y;N", "E", std::string(100, '\r')},
  };
  for (const Case& c : cases) {
    ScriptedPlatform p;
    Terminal caller{p.clock(), p.console(), p.line(), p.files(), {}};
    SetUpPort(caller, PortSettings{1, 2400, 0, false, false});
    p.QueueLineBytes(c.line + "\r");
    GetKey(caller);
    EXPECT_EQ(caller.state.InputLine, c.inputLine);
    EXPECT_EQ(caller.state.TypeAhead, c.typeAhead) << c.line.size();
    // The queued answers come without waiting; after the last one the door waits again.
    for (size_t answer = 0; answer < kMostTypedAhead && !caller.state.TypeAhead.empty(); ++answer) {
      GetKey(caller);
    }
    EXPECT_EQ(caller.state.TypeAhead, "");
    EXPECT_EQ(p.waitCount(), 0);
  }
}

TEST_F(GetKeyTest, ControlBytesAndExtendedKeysAreIgnored) {
  // The length is given because the string starts with a zero byte, which would otherwise end it.
  // The H belongs to the extended key; taken as a letter it would make the line "HX".
  platform.QueueKey(std::string("\0H", 2));  // Up arrow on the local keyboard
  platform.QueueLineBytes(std::string("\x1b\x01\nX\r", 5));
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "X");
  EXPECT_EQ(platform.sent(), "X\r\n");
}

// The blank that ends the line is echoed but not stored. What follows it stays unread on the line
// and becomes the next answer, so a long text wraps between words.
TEST_F(GetKeyTest, ABlankAfterSeventyCharactersEndsTheLine) {
  const std::string typed(71, 'a');
  platform.QueueLineBytes(typed + " rest\r");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, typed);
  EXPECT_EQ(platform.sent(), typed + " \r\n");
  GetKey(t);  // the rest is the next line
  EXPECT_EQ(t.state.InputLine, "rest");
}

TEST_F(GetKeyTest, ALongLineWithoutBlanksIsTakenWhole) {
  const std::string typed(200, 'b');
  platform.QueueLineBytes(typed + "\r");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, typed);
}

// The 500 characters past the cap are neither stored nor echoed, yet they are still read, so the
// Enter behind them is reached and ends the line.
TEST_F(GetKeyTest, ALineWithoutEndIsCappedAndKeysBeyondAreIgnoredUntilEnter) {
  platform.QueueLineBytes(std::string(kLongestInputLine + 500, 'c') + "\r");
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, std::string(kLongestInputLine, 'c'));
  EXPECT_EQ(platform.sent(), std::string(kLongestInputLine, 'c') + "\r\n");
}

// The caller's b was queued first, but when both sources have something ready the local key is
// taken first. The Enter comes a second later, after both.
TEST_F(GetKeyTest, LocalKeysAndCallerBytesMixAndALocalKeyWins) {
  platform.QueueLineBytes("b");
  platform.QueueKey("a");
  platform.QueueLineBytes("\r", 1);
  GetKey(t);
  EXPECT_EQ(t.state.InputLine, "ab");
}

TEST_F(GetKeyTest, AKeyEveryMinuteStillTimesOutFiveMinutesAfterTheCall) {
  // The keys arrive at 59, 119, 179, 239, 299 and 359 seconds. The limit runs from the call and
  // not from the last key, so five are echoed and the sixth comes too late.
  for (int minute = 1; minute <= 6; ++minute) platform.QueueLineBytes("x", 60.0 * minute - 1);
  const auto end = RunToEnd([&] { GetKey(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kInactivity);
  EXPECT_DOUBLE_EQ(platform.Elapsed(), 301);
  // The message follows the typed keys on their line, then DTR is raised after closing.
  EXPECT_EQ(platform.sent(), "xxxxxNo input in 5 minutes!  Returning to BBS.");
  EXPECT_EQ(platform.portLog().back(), "write control DTR RTS");
  // Here the close comes third from the end, ahead of the register's read and write; the error
  // trap reads the register before it closes.
  EXPECT_EQ(platform.portLog()[platform.portLog().size() - 3], "close");
}

// Daylight saving time moves the wall clock by an hour either way; the caller still has five
// minutes, neither none nor sixty-five.
TEST_F(GetKeyTest, AChangeOfTheZonesOffsetMovesNeitherWayTheInactivityLimit) {
  for (const int change : {3600, -3600}) {
    platform.SetTime(LocalTime{2026, 3, 29, 0, 59, 0});
    t.state.FirstDay = -1;
    // The offset changes 60 seconds into the wait, at 01:00 on the wall clock. A limit measured by
    // that clock would be an hour out, in one direction or the other.
    platform.ChangeZoneOffset(change, 60);
    ConnectCaller(false);
    TimeLeft(30 * 60);
    const auto end = RunToEnd([&] { GetKey(t); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->row, ExitRow::kInactivity);
    EXPECT_DOUBLE_EQ(platform.Elapsed(), 301) << change;
  }
}

TEST_F(GetKeyTest, TheTimeOutMessageIsALineWhenNothingWasTyped) {
  const auto end = RunToEnd([&] { GetKey(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kInactivity);
  // With nothing typed the message ends with a line end; after typed keys it is sent without one.
  EXPECT_EQ(platform.sent(), "No input in 5 minutes!  Returning to BBS.\r\n");
}

TEST_F(GetKeyTest, AHangUpWhileWaitingEndsThroughTheCarrierCheck) {
  platform.HangUp(20);
  const auto end = RunToEnd([&] { GetKey(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  EXPECT_DOUBLE_EQ(platform.Elapsed(), 21);  // noticed at once, then the one-second pause
}

TEST_F(GetKeyTest, LocalModeNeitherReadsNorEchoesToTheLine) {
  ScriptedPlatform p;
  Terminal local{p.clock(), p.console(), p.line(), p.files(), {}};
  SetUpPort(local, PortSettings{0, 0, 0, false, false});
  p.QueueKeys("Hi\r");
  GetKey(local);
  EXPECT_EQ(local.state.InputLine, "Hi");
  EXPECT_FALSE(p.lineOpen());
  EXPECT_EQ(p.screen().RowText(1).substr(0, 3), "Hi ");
}

TEST_F(GetKeyTest, TheWaitWakesOnlyForMinuteChangesAndTheDeadline) {
  TimeLeft(30 * 60 + 30);
  platform.QueueKey("\r", 200);
  GetKey(t);
  // Woken at each change of the minutes shown (31, 91 and 151 s in) and by the key at 200 s.
  EXPECT_EQ(platform.waitCount(), 4);
  // Of the 1830 seconds, 1630 are left at 200 seconds, which is 27 whole minutes. The first change
  // comes at 31 seconds, when 1799 are left and 30 turns into 29.
  EXPECT_EQ(t.state.ShownMinutes, " 27");
  EXPECT_EQ(platform.screen().RowText(25).substr(66, 12), "Time Left 27");
}

TEST_F(GetKeyTest, PromptsWriteTheirTextsInWhiteAndGreen) {
  ConnectCaller(true);
  platform.ClearSent();
  // One Enter for each of the two prompts, since both wait for a line.
  platform.QueueLineBytes("\r\r");
  PressEnter(t);
  EXPECT_EQ(platform.sent(), Ansi("1;37;40") + "Press [" + Ansi("1;32;40") + "ENTER" +
                                 Ansi("1;37;40") + "] to continue...\r\n");
  platform.ClearSent();
  MorePrompt(t);
  EXPECT_EQ(platform.sent(), Ansi("1;37;40") + "<More>\r\n");
}

TEST_F(GetKeyTest, EraseLastCharAtColumnOneGoesToTheEndOfTheRowAbove) {
  Screen& screen = platform.screen();
  screen.Locate(3, 1);
  // Eighty characters fill row 3 and the last one lands in column 1 of row 4. The first erasure
  // blanks that one, and the second has to step back over the row's edge to column 80 of row 3.
  screen.Write(std::string(81, 'z'));  // the 81st character wrapped to row 4
  EXPECT_EQ(screen.CursorCol(), 2);
  EraseLastChar(t);
  EXPECT_EQ(screen.At(4, 1).ch, ' ');
  EXPECT_EQ(screen.CursorCol(), 1);
  EraseLastChar(t);
  EXPECT_EQ(screen.At(3, 80).ch, ' ');
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorCol(), 80);
  EXPECT_EQ(screen.At(3, 79).ch, 'z');
}

TEST_F(GetKeyTest, EraseLastCharAfterAFullRowBlanksColumnEighty) {
  Screen& screen = platform.screen();
  screen.Locate(23, 1);
  // After exactly 80 characters the cursor has not yet moved to a new row, so the character to
  // erase is the one in column 80 itself. Stepping back first would blank column 79 instead.
  screen.Write(std::string(80, 'z'));
  EraseLastChar(t);
  EXPECT_EQ(screen.At(23, 80).ch, ' ');
  EXPECT_EQ(screen.At(23, 79).ch, 'z');
  EXPECT_EQ(screen.CursorCol(), 80);
  screen.Locate(1, 1);
  EraseLastChar(t);  // the window's first column: nothing to erase
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
}

}  // namespace
}  // namespace cw
