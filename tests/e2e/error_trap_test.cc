// A run-time failure in the adventure, end to end: the daily news cannot be appended when
// the caller reaches the cottage. The trap tells the caller, logs to DOOR.ERR in the
// current directory with the clock's date and time, and ends the door with nothing saved.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/door_session.h"
#include "tests/support/co_tenant.h"
#include "tests/support/pty.h"

namespace cw::test {
namespace {

using namespace ansi;

struct TrapCase {
  const char* label;
  void (*breakNews)(const HostNode&);  // a failure that stops root too
  const char* message;                 // the trap's line for the error, if it has one
  const char* logLine;
  const char* earlierLog;  // DOOR.ERR before the run
  const char* reason;      // what the operator's report gives as the cause
};

const TrapCase kTrapCases[] = {
    {"LOGNOW.TXT is a directory",
     [](const HostNode& node) { std::filesystem::create_directory(node.Host("LOGNOW.TXT")); }, "",
     "Charmwright ERROR 75 at line 10 on 12-22-2026 at 12:00:08\r\n", "", "Is a directory"},
    {"LOGNOW.TXT links into a missing directory",
     [](const HostNode& node) {
       ASSERT_EQ(::symlink((node.root() + "/nowhere/LOGNOW.TXT").c_str(),
                           node.Host("LOGNOW.TXT").c_str()),
                 0);
     },
     "File not found\r\n", "Charmwright ERROR 53 at line 10 on 12-22-2026 at 12:00:08\r\n",
     " ERROR 68 at line 0 on 12-21-2026 at 23:59:59\r\n",
     "a symbolic link stands there that names no file"},
};

TEST(E2eErrorTrap, FailedNewsAppendIsReportedLoggedAndEndsTheDoor) {
  for (const TrapCase& c : kTrapCases) {
    SCOPED_TRACE(c.label);
    HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
    c.breakNews(node);
    if (*c.earlierLog) WriteHostFile(node.root() + "/DOOR.ERR", c.earlierLog);
    std::map<std::string, std::string> expected = node.Files();
    DoorVisit visit(node, {CallerLine::kCom1, kEvenSecond});
    ASSERT_TRUE(visit.Play(ToTheCottage()));
    EXPECT_EQ(visit.End(), 6);
    EXPECT_EQ(Printable(visit.Unread()),
              Printable(Typed("") + "\f\r\n" + CottageArrival(false) + c.message +
                        Lines({"Failure , notify Sysop or Programmer", ""}) + kWhite +
                        Lines({"Returning to BBS "})));
    expected["DOOR.ERR"] = std::string(c.earlierLog) + c.logLine;
    expected["CWRIGHT.LCK"] = "";  // the error log's lock file, beside it
    EXPECT_EQ(node.Files(), expected);
    EXPECT_NE(visit.run().errorOutput().find("LOGNOW.TXT"), std::string::npos)
        << visit.run().errorOutput();
    EXPECT_NE(visit.run().errorOutput().find(c.reason), std::string::npos)
        << visit.run().errorOutput();
  }
}

// The line's date and time are the clock's, in the years before the classic program's
// clock and past the 32-bit counts of seconds. Port 5 fails the port's set-up, error 68.
TEST(E2eErrorTrap, TheLogLineTellsTheClocksDateAndTimeInAnyYear) {
  struct {
    const char* clock;
    const char* when;
  } const cases[] = {{"1969-12-31 23:59:59", "12-31-1969 at 23:59:59"},
                     {"1975-02-03 04:05:06", "02-03-1975 at 04:05:06"},
                     {"2038-01-19 03:14:08", "01-19-2038 at 03:14:08"},
                     {"2106-02-07 06:28:16", "02-07-2106 at 06:28:16"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    HostNode node({"--com", "5"});
    DoorVisit visit(node, {.clock = c.clock, .tz = "UTC"});
    EXPECT_EQ(visit.End(), 6);
    EXPECT_EQ(node.Files()["DOOR.ERR"], " ERROR 68 at line 0 on " + std::string(c.when) + "\r\n");
  }
}

// The caller's device cannot be opened for its permissions: before the title screen, so
// DOOR.ERR's line has no product name, and the report says what to change: the group that
// may use serial lines (dialout on Debian), which the board's user is not in, or the owner
// alone.
TEST(E2eErrorTrap, ADeviceThisUserMayNotOpenIsError68SayingWhyAndLoggedBeforeTheTitle) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout on this machine";
  struct Case {
    mode_t mode;
    const char* why;
  } cases[] = {
      {0660, "the device belongs to group dialout, which this user is not in"},
      {0600,
       "the device (owner root, group dialout, mode 0600) may not be read and written by "
       "this user"},
  };
  for (const Case& c : cases) {
    HostNode node;
    GiveTo(node.root(), kSpareUser);
    Pty device;
    ASSERT_EQ(::chown(device.slavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.slavePath().c_str(), c.mode), 0);
    RunOptions options;
    options.args = {"/CPC:\\LORD\\IGM", "/N1"};
    options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}, {"CHARMWRIGHT_COM1", device.slavePath()}};
    options.lineVariable = "";
    options.cwd = node.root();
    options.errors = ErrorsTo::kCapture;
    options.faketime = kEvenSecond;
    options.user = kSpareUser;
    ProgramRun door(BuiltProgram("cwright1"), options);
    EXPECT_EQ(door.Wait(), 6);
    const std::string report = door.errorOutput();
    EXPECT_NE(report.find("\"COM1:2400,N,8,1,CS,DS,CD,DT on " + device.slavePath() +
                          "\": Device unavailable (error 68): Permission denied: " + c.why +
                          "; logged in DOOR.ERR"),
              std::string::npos)
        << report;
    EXPECT_EQ(node.Files()["DOOR.ERR"], " ERROR 68 at line 0 on 12-22-2026 at 12:00:08\r\n");
  }
}

}  // namespace
}  // namespace cw::test
