// The door stops before the adventure when a file of start-up cannot be read: a message
// on standard error that names the file, status 2, nothing to the caller, nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

struct StartUpCase {
  const char* label;
  std::vector<std::string> host;  // cwhost options
  const char* file;               // as the report on standard error names it
  const char* reason;
  bool emptyPlayerFile;       // the door leaves an empty PLAYER.DAT behind
  int playerFileRecords = 0;  // PLAYER.DAT grown to this many copies of its record
};

const StartUpCase kStartUpCases[] = {
    {"no IGM1.DAT",
     {"--no-config"},
     "\"C:\\LORD\\IGM\\IGM1.DAT\"",
     "File not found (error 53)",
     false},
    {"no INFO.1", {"--no-drop"}, "\"C:\\LORD\\INFO.1\"", "File not found (error 53)", false},
    // Opening a missing player file creates it, as the record access does; it holds no record.
    {"no PLAYER.DAT", {"--no-players"}, "\"C:\\LORD\\PLAYER.DAT\"", "has no record 1", true},
    {"a record beyond the end",
     {"--record", "5"},
     "\"C:\\LORD\\PLAYER.DAT\"",
     "has no record 6",
     false},
    // Record 32768 lies in the file, but a 16-bit record number cannot name it: neither it
    // nor the record before it (another player's) is played.
    {"a record index beyond the records the door reaches",
     {"--record", "32767"},
     "\"C:\\LORD\\PLAYER.DAT\"",
     "has no record 32768 (the drop file's record index 32767) that the door can reach",
     false,
     32768},
};

TEST(E2eStartUp, MissingFileOrRecordStopsTheDoorBeforeTheCallerSeesAnything) {
  for (const StartUpCase& c : kStartUpCases) {
    SCOPED_TRACE(c.label);
    HostNode node(c.host);
    // The file is missing, not its directory.
    std::filesystem::create_directories(node.Host("IGM"));
    if (c.playerFileRecords > 0) {
      std::string players;
      const std::string record = node.Read("PLAYER.DAT");
      for (int i = 0; i < c.playerFileRecords; ++i) players += record;
      WriteHostFile(node.Host("PLAYER.DAT"), players);
    }
    std::map<std::string, std::string> expected = node.Files();
    if (c.emptyPlayerFile) expected["LORD/PLAYER.DAT"] = "";
    DoorVisit visit(node);
    EXPECT_EQ(visit.End(), 2);
    // One line for the system operator.
    const std::string& report = visit.run().errorOutput();
    EXPECT_TRUE(report.starts_with("cwright1: ") && report.find('\n') == report.size() - 1)
        << report;
    EXPECT_NE(report.find(c.file), std::string::npos) << report;
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    EXPECT_EQ(Printable(visit.Received()), "");
    // No DOOR.ERR: the error trap is not armed yet.
    EXPECT_EQ(node.Files(), expected);
  }
}

}  // namespace
}  // namespace cw::test
