// A run-time failure in the adventure, end to end: the daily news cannot be appended when
// the caller reaches the cottage. The trap tells the caller, logs to DOOR.ERR in the
// current directory with the clock's date and time, and ends the door with nothing saved.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/e2e/door_session.h"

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

}  // namespace
}  // namespace cw::test
