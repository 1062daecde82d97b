#include "platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

#include "platform/uart.h"

namespace cw {
namespace {

TEST(ScriptedPlatform, AWaitJumpsToTheNextScheduledInput) {
  ScriptedPlatform p;
  p.SetTime(LocalTime{2026, 12, 22, 12, 0, 0});
  p.QueueKey("E", 30);
  EXPECT_EQ(p.WaitForInput(10.0), Wake::kTimeout);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 10);
  EXPECT_EQ(p.ReadKey(), "");
  EXPECT_EQ(p.WaitForInput(std::nullopt), Wake::kKey);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 30);
  EXPECT_EQ(TimeText(p.Now()), "12:00:30");
  EXPECT_EQ(p.ReadKey(), "E");
  EXPECT_THROW(p.WaitForInput(std::nullopt), ScriptExhausted);
}

TEST(ScriptedPlatform, RecordsTheLineAndItsRegisters) {
  ScriptedPlatform p;
  p.OpenLine(2, 2400);
  p.WriteToLine("abc");
  EXPECT_EQ(p.sent(), "abc");
  EXPECT_EQ(p.PortIn(0x2FE), kStatusCts | kStatusDcd);
  p.HangUp();
  EXPECT_EQ(p.PortIn(0x2FE), kStatusCts);
  EXPECT_EQ(p.WaitForInput(1.0), Wake::kLineHangUp);
  EXPECT_EQ(p.PortIn(0x2FC), 0x0B);
  p.PortOut(0x2FC, 0x0B);
  EXPECT_EQ(p.portLog(), (std::vector<std::string>{"open COM2 2400", "in 2FC", "out 2FC 0B"}));
}

TEST(ScriptedPlatform, ReportsAreRecordedALineEachEscapedAsTheRealOnesAre) {
  ScriptedPlatform p;
  p.Report("cwright1: first\ncwright1: \x1b[2J second");
  EXPECT_EQ(p.reports(),
            (std::vector<std::string>{"cwright1: first", "cwright1: \\x1b[2J second"}));
}

TEST(ScriptedPlatform, AWaitForTheModemLinesEndsAtTheNextChangeOrItsTimeout) {
  ScriptedPlatform p;
  p.OpenLine(1, 2400);
  p.SetModemStatus(kStatusDcd | kStatusCts, 5);
  p.WaitModemChange(2);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 2);
  p.WaitModemChange(10);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 5);
  p.WaitModemChange(10);
  EXPECT_DOUBLE_EQ(p.Elapsed(), 15);
}

}  // namespace
}  // namespace cw
