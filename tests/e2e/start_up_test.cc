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
  std::string report;             // standard error
  bool emptyPlayerFile;           // the door leaves an empty PLAYER.DAT behind
};

const StartUpCase kStartUpCases[] = {
    {"no IGM1.DAT",
     {"--no-config"},
     "cwright1: cannot read the node configuration \"C:\\LORD\\IGM\\IGM1.DAT\": File not found "
     "(error 53)\n",
     false},
    {"no INFO.1",
     {"--no-drop"},
     "cwright1: cannot read the drop file \"C:\\LORD\\INFO.1\": File not found (error 53)\n",
     false},
    // Opening a missing player file creates it, as the record access does; it holds no record.
    {"no PLAYER.DAT",
     {"--no-players"},
     "cwright1: the player file \"C:\\LORD\\PLAYER.DAT\" has no record 1 (the drop file's record "
     "index 0)\n",
     true},
    {"a record beyond the end",
     {"--record", "5"},
     "cwright1: the player file \"C:\\LORD\\PLAYER.DAT\" has no record 6 (the drop file's record "
     "index 5)\n",
     false},
};

TEST(E2eStartUp, MissingFileOrRecordStopsTheDoorBeforeTheCallerSeesAnything) {
  for (const StartUpCase& c : kStartUpCases) {
    SCOPED_TRACE(c.label);
    HostNode node(c.host);
    std::filesystem::create_directories(
        node.Host("IGM"));  // the file is missing, not its directory
    std::map<std::string, std::string> expected = node.Files();
    if (c.emptyPlayerFile) expected["LORD/PLAYER.DAT"] = "";
    DoorVisit visit(node);
    EXPECT_EQ(visit.End(), 2);
    EXPECT_EQ(visit.run().errorOutput(), c.report);
    EXPECT_EQ(Printable(visit.Received()), "");
    // No DOOR.ERR: the error trap is not armed yet.
    EXPECT_EQ(node.Files(), expected);
  }
}

}  // namespace
}  // namespace cw::test
