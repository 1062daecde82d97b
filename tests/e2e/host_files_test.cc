// The real door on a shared host directory that not everyone who writes is friendly with: a
// link planted at the drop file's temporary name, a second door on a busy node or for a busy
// player.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

TEST(E2eHostFiles, ALinkPlantedAtTheDropFilesTemporaryNameIsRemovedNotFollowed) {
  HostNode node({"--player", "name=Bob,level=1,charm=10,strength=10,gold=500"});
  const std::string outside = node.root() + "/outside.txt";
  WriteHostFile(outside, "someone else's file\n");
  ASSERT_EQ(::chmod(outside.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(node.Host("INFO.1").c_str(), 0640), 0);
  ASSERT_EQ(::symlink(outside.c_str(), node.Host("INFO$$$$.1").c_str()), 0);
  const int16_t strengthBefore = node.Player().strength;

  DoorVisit visit(node);
  ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
  ASSERT_EQ(visit.End(), 0) << visit.run().errorOutput();

  EXPECT_EQ(ReadHostFile(outside), "someone else's file\n");
  struct stat st {};
  ASSERT_EQ(::lstat(outside.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The drop file was rewritten in place as a plain file with its own permissions, and
  // nothing stands at the temporary name any more.
  ASSERT_EQ(::lstat(node.Host("INFO.1").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(node.DropLines().size(), 14u);
  EXPECT_EQ(node.DropLines()[3], "FAIRY NO");
  EXPECT_EQ(::lstat(node.Host("INFO$$$$.1").c_str(), &st), -1);
  EXPECT_GT(node.Player().strength, strengthBefore);
}

TEST(E2eHostFiles, ASecondDoorOnANodeOrForAPlayerInUseStopsAtStartUp) {
  // Node 2's caller is the same player as node 1's (record index 0); node 3's another one.
  HostNode node({"--player", "name=Bob,level=1", "--player", "name=Ann,level=1"});
  node.Create({"--node", "2", "--no-players"});
  node.Create({"--node", "3", "--no-players", "--record", "1"});
  const std::map<std::string, std::string> before = node.Files();

  DoorVisit first(node);
  ASSERT_TRUE(first.Await("  > "));  // at the main menu, holding node 1 and Bob
  // The sysop saves node 1's configuration meanwhile, as cwsetup does: a new file is renamed
  // over the old one. The node stays the running door's.
  const std::string config = node.root() + "/LORD/IGM/IGM1.DAT";
  WriteHostFile(config + ".$$$", ReadHostFile(config));
  ASSERT_EQ(::rename((config + ".$$$").c_str(), config.c_str()), 0);
  const struct {
    int node;
    const char* report;
  } refused[] = {
      {1, "cwright1: node 1 is in use: another door runs on it"},
      {2,
       "cwright1: the player of record 1 (Bob) in \"C:\\LORD\\PLAYER.DAT\" is in use: a door "
       "on another node holds it"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.node);
    DoorOptions options;
    options.node = c.node;
    DoorVisit second(node, options);
    EXPECT_EQ(second.End(), 7);
    EXPECT_EQ(second.run().errorOutput(), std::string(c.report) + "\n");
    EXPECT_EQ(second.Received(), "");  // nothing reached that caller
  }
  DoorOptions options;
  options.node = 3;
  DoorVisit other(node, options);
  ASSERT_TRUE(other.Answer("  > ", "R"));
  EXPECT_EQ(other.End(), 0);

  first.Type("R\r");
  EXPECT_EQ(first.End(), 0);
  EXPECT_EQ(node.Files(), before);  // nothing written by any of them, no DOOR.ERR
}

}  // namespace
}  // namespace cw::test
