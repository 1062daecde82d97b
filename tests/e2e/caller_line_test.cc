// What callers and boards do to a line, end to end: a caller who stops reading, DEL for
// Backspace, a line of thousands of semicolons, a second door on a device in use, SIGHUP.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/posix/device_lock.h"
#include "tests/e2e/socket_door.h"

namespace cw::test {
namespace {

using namespace ansi;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Three hundred title screens asked for: far more than any line holds unread.
const std::string kManyTitles = [] {
  std::string keys;
  for (int i = 0; i < 300; ++i) keys += "T\r";
  return keys;
}();

enum class StalledOn { kCom1, kStdio, kTelnetSocket };

class E2eStalledCaller : public ::testing::TestWithParam<StalledOn> {};

// The clock runs 60 times faster: the minute without progress passes in a second.
TEST_P(E2eStalledCaller, ACallerWhoStopsReadingIsCarrierLossWithinAMinuteAndNothingIsSaved) {
  HostNode node;
  const std::map<std::string, std::string> before = node.Files();
  const auto start = std::chrono::steady_clock::now();
  int status = -1;
  if (GetParam() == StalledOn::kTelnetSocket) {
    // Small buffers on both ends, as a launcher and a client may choose them.
    SocketDoor door(node, SocketHandover::kStdio, kFastClock, 4096);
    RawCaller caller(door.port(), 4096);
    ProgramRun& run = door.Start();
    ASSERT_TRUE(caller.WaitFor("  > "));
    caller.Send(kManyTitles);
    status = run.Wait(30);
  } else {
    DoorVisit visit(
        node, {.line = GetParam() == StalledOn::kCom1 ? CallerLine::kCom1 : CallerLine::kStdio});
    ASSERT_TRUE(visit.Await("  > "));
    visit.Type(kManyTitles);
    // From here nothing is read from the line.
    while (visit.run().Running() && SecondsSince(start) < 30) ::usleep(20000);
    status = visit.End();
  }
  EXPECT_EQ(status, 4);
  EXPECT_LT(SecondsSince(start), 20.0);  // a minute of the door's clock, not two hours
  EXPECT_EQ(node.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Lines, E2eStalledCaller,
                         ::testing::Values(StalledOn::kCom1, StalledOn::kStdio,
                                           StalledOn::kTelnetSocket),
                         [](const ::testing::TestParamInfo<StalledOn>& test) {
                           switch (test.param) {
                             case StalledOn::kCom1:
                               return "Com1";
                             case StalledOn::kStdio:
                               return "Stdio";
                             case StalledOn::kTelnetSocket:
                               return "TelnetSocket";
                           }
                           return "";
                         });

TEST(E2eCallerKeys, DelRubsOutAsBackspaceDoes) {
  HostNode node;
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Answer("  > ",
                           "X\x7f"
                           "E"));
  ASSERT_TRUE(visit.Await("<More>"));
  EXPECT_TRUE(
      visit.Received().substr(visit.Received().find("  > ") + 4).starts_with("X\b \bE\r\n\f\r\n"))
      << Printable(visit.Received());
  visit.run().HangUp();
  EXPECT_EQ(visit.End(), 4);
}

TEST(E2eCallerKeys, ALineOf4096SemicolonsAnswersAHundredAndOnePromptsAndNoMore) {
  HostNode node;
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Await("  > "));
  const size_t before = visit.Received().size();
  visit.Type(std::string(4096, ';') + "\r");
  // Enter alone at the menu shows it again: once for the line, once for each answer queued.
  for (int prompt = 1; prompt <= 101; ++prompt) ASSERT_TRUE(visit.Await("  > ")) << prompt;
  EXPECT_FALSE(visit.run().WaitForLine("  > ", 1, visit.Received().size()));
  const size_t sent = visit.Received().size() - before;
  EXPECT_LT(sent, 200u * 1024) << sent;  // was 4.4 MB
  ASSERT_TRUE(visit.run().Running());
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
}

TEST(E2eDevices, ASecondDoorOnADeviceInUseIsError68AndTheFirstCarriesOn) {
  HostNode node;
  DoorVisit first(node);
  ASSERT_TRUE(first.Await("  > "));
  const std::string device = first.run().line().slavePath();
  const std::string lockFile =
      std::string(DeviceLock::kDirectory) + "/" + DeviceLock::LockNameFor(device);

  // Another node whose drop file names the same device.
  HostNode other;
  RunOptions options;
  options.args = {"/CPC:\\LORD\\IGM", "/N1"};
  options.env = {{"CHARMWRIGHT_DRIVE_C", other.root()}, {"CHARMWRIGHT_COM1", device}};
  options.lineVariable = "";
  options.cwd = other.root();
  options.faketime = kFastClock;
  options.errors = ErrorsTo::kCapture;
  ProgramRun second(BuiltProgram("cwright1"), options);
  EXPECT_EQ(second.Wait(), 6);
  const std::string& report = second.errorOutput();
  EXPECT_NE(report.find("run-time error 68 (Device unavailable)"), std::string::npos) << report;
  EXPECT_NE(report.find("in use"), std::string::npos) << report;
  EXPECT_TRUE(ReadHostFile(other.root() + "/DOOR.ERR").starts_with(" ERROR 68 at line 0 on "));

  // The first caller saw nothing of it and plays on.
  EXPECT_EQ(Printable(first.Unread()), "");
  ASSERT_TRUE(first.run().Running());
  first.Type("R\r");
  EXPECT_EQ(first.End(), 0);
  EXPECT_FALSE(HostFileExists(lockFile));  // the device is free again
}

TEST(E2eHangUp, SighupAtASpellsQuestionIsCarrierLossWithNothingSaved) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  const std::map<std::string, std::string> before = node.Files();
  DoorVisit visit(node);
  ASSERT_TRUE(WalkToCottage(visit));
  visit.Type("S\r");
  ASSERT_TRUE(visit.Await("]o. "));
  ::kill(visit.run().pid(), SIGHUP);
  EXPECT_EQ(visit.End(), 4);
  // LOGNOW.TXT has the visit's news; the player and the drop file are as the host left them.
  std::map<std::string, std::string> expected = before;
  expected["LORD/LOGNOW.TXT"] = NewsEntry("Sir Bob");
  EXPECT_EQ(node.Files(), expected);
  EXPECT_EQ(Printable(visit.Unread()), "");
}

}  // namespace
}  // namespace cw::test
