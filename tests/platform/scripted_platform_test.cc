/*
 * Checks the platform double that other tests can run against, where time is simulated and input
 * comes from a script. A wait moves the clock straight to the next due event or to its timeout,
 * whichever comes first, and Elapsed shows the result. The caller's line, modem controls, pauses
 * and reports are recorded for later comparison.
 */
#include "platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ScriptedPlatform, AWaitJumpsToTheNextScheduledInput) {
  ScriptedPlatform p;
  p.SetTime(LocalTime{2026, 12, 22, 12, 0, 0});
  p.QueueKey("E", 30);
  Clock& clock = p.clock();
  // The key is due at second 30, so this wait ends at 10 with nothing to read; the one without a
  // timeout then jumps to 30.
  EXPECT_EQ(clock.Wait(kForKey | kForLineInput, 10.0), Wake::kTimeout);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 10);
  EXPECT_EQ(p.console().ReadKey(), "");
  EXPECT_EQ(clock.Wait(kForKey | kForLineInput, std::nullopt), Wake::kKey);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 30);
  EXPECT_EQ(TimeText(clock.Now()), "12:00:30");
  EXPECT_EQ(p.console().ReadKey(), "E");
  // Nothing is left in the script and no timeout is given, so the wait could never end; it throws
  // instead of hanging the test.
  EXPECT_THROW(clock.Wait(kForKey | kForLineInput, std::nullopt), ScriptExhausted);
  // A pause is a wait for nothing but its end.
  clock.Sleep(2);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 32);
  EXPECT_EQ(p.sleeps(), std::vector<double>{2});
}

TEST(ScriptedPlatform, RecordsTheLineAndItsModemLines) {
  ScriptedPlatform p;
  CallerLine& line = p.line();
  EXPECT_FALSE(line.Carrier());  // no line yet
  line.Open(2, 2400);
  line.Write("abc");
  EXPECT_EQ(p.sent(), "abc");
  EXPECT_TRUE(line.Carrier());
  EXPECT_TRUE(line.ClearToSend());
  p.HangUp();
  EXPECT_FALSE(line.Carrier());
  EXPECT_EQ(p.clock().Wait(kForKey | kForLineInput, 1.0), Wake::kLineHangUp);
  EXPECT_EQ(line.ReadModemControl(), (ModemControl{true, true}));
  line.WriteModemControl({true, false});
  EXPECT_EQ(p.modemControl(), (ModemControl{true, false}));
  // The log holds the opening and the modem control accesses; the bytes written appear in sent()
  // instead.
  EXPECT_EQ(p.portLog(),
            (std::vector<std::string>{"open COM2 2400", "read control", "write control DTR"}));
}

TEST(ScriptedPlatform, ReportsAreRecordedALineEachEscapedAsTheRealOnesAre) {
  ScriptedPlatform p;
  p.reporter().Report("cwright1: first\ncwright1: \x1b[2J second");
  EXPECT_EQ(p.reports(),
            (std::vector<std::string>{"cwright1: first", "cwright1: \\x1b[2J second"}));
}

TEST(ScriptedPlatform, AWaitForTheModemLinesEndsAtTheNextChangeOrItsTimeout) {
  ScriptedPlatform p;
  p.line().Open(1, 2400);
  p.SetModemLines(true, true, 5);
  Clock& clock = p.clock();
  EXPECT_EQ(clock.Wait(kForModemChange, 2), Wake::kTimeout);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 2);
  EXPECT_EQ(clock.Wait(kForModemChange, 10), Wake::kModemChange);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 5);
  // The change at second 5 has already been reported, so this wait runs its full ten seconds, from
  // 5 to 15.
  clock.Wait(kForModemChange, 10);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 15);
}

}  // namespace
}  // namespace cw
