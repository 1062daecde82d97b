/*
 * Runs SaveVisit against an in-memory file system and checks what reaches the player file and the
 * drop file. With flag 1 the player record is stored first and the drop file is rewritten after
 * it, so a failure in the first step must leave the second file alone. The tests set values in the
 * fixture's host and terminal state, make the call, then read back the files or the log of file
 * operations. Failures are injected one at a time and must reach the caller as RuntimeError.
 */
#include "door/adventure/save_visit.h"

#include <cerrno>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"
#include "platform/text_file.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class SaveVisitTest : public test::AdventureTest {};

TEST_F(SaveVisitTest, AnyFlagButOneTouchesNoFile) {
  // The changed charm makes memory differ from the file, so a save would have something to write;
  // the empty log rules out reads as well.
  host.player.charm = 99;
  for (const int16_t flag : {0, 2, -1}) SaveVisit(a, flag);
  EXPECT_TRUE(platform.memory().log().empty());
}

TEST_F(SaveVisitTest, WritesTheRecordThenTheDropFile) {
  // The player's own record is written at byte 236, so the record at the start of the file is
  // another one and must survive unchanged.
  const std::string neighbour =
      platform.memory().GetFile(test::kPlayerFile)->substr(0, kPlayerRecordLength);
  host.player.charm = 8;
  host.player.strength = 140;
  host.player.gold = 1598;
  host.player.forestFights = 0;
  t.state.ShownMinutes = " 29";
  SaveVisit(a, 1);

  EXPECT_EQ(StoredPlayer(), host.player);
  EXPECT_EQ(StoredPlayer().name, FixedWidth("`2Sir `0Bob", 20));
  EXPECT_EQ(platform.memory().GetFile(test::kPlayerFile)->substr(0, kPlayerRecordLength),
            neighbour);
  const std::vector<std::string> drop =
      SplitLines(platform.memory().GetFile(test::kDropFile).value());
  ASSERT_EQ(drop.size(), 14u);
  EXPECT_EQ(drop[3], "FAIRY YES");
  EXPECT_EQ(drop[4], "29");
  EXPECT_EQ(drop[5], "line 6");

  // The record first, then the drop file through its temporary file.
  std::vector<std::string> writes;
  // The log also holds other operations, such as syncs, so only entries that start with these
  // words are kept. "record write" needs its own test because it does not start with "write".
  for (const std::string& entry : platform.memory().log()) {
    if (entry.rfind("record write", 0) == 0 || entry.rfind("write", 0) == 0 ||
        entry.rfind("rename", 0) == 0) {
      writes.push_back(entry);
    }
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"record write /LORD/PLAYER.DAT at 236",
                                              "write /LORD/INFO$$$$.1",
                                              "rename /LORD/INFO$$$$.1 -> /LORD/INFO.1"}));
}

TEST_F(SaveVisitTest, WritesTheMinutesShownAsAWholeNumber) {
  struct {
    const char* shown;
    const char* line5;
  } const cases[] = {{" 0", "0"}, {"-1", "-1"}, {" 120", "120"}};
  for (const auto& c : cases) {
    t.state.ShownMinutes = c.shown;
    SaveVisit(a, 1);
    EXPECT_EQ(SplitLines(platform.memory().GetFile(test::kDropFile).value())[4], c.line5)
        << c.shown;
  }
}

TEST_F(SaveVisitTest, AFailedRecordWriteLeavesTheDropFileAsTheHostWroteIt) {
  platform.memory().FailNext(MemoryFileSystem::Op::kRecordWrite, test::kPlayerFile, ENOSPC);
  try {
    SaveVisit(a, 1);
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "the failure did not reach the caller";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kDiskFull);
  }
  EXPECT_EQ(platform.memory().GetFile(test::kDropFile), test::DropFileText());
}

TEST_F(SaveVisitTest, ARecordWrittenButNotFlushedIsAFailureThatSaysSo) {
  // The sync fails after the bytes are written, so charm 8 is in the file although the caller gets
  // an error.
  platform.memory().FailNext(MemoryFileSystem::Op::kSync, test::kPlayerFile, EIO);
  host.player.charm = 8;
  try {
    SaveVisit(a, 1);
    ADD_FAILURE() << "the failure did not reach the caller";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kPathFileAccessError);
    EXPECT_EQ(e.subject(), "C:\\LORD\\PLAYER.DAT");
    EXPECT_EQ(e.reason(), "the record was written but may not be on the disk: Input/output error");
  }
  EXPECT_EQ(StoredPlayer().charm, 8);  // the new record is in the file
  EXPECT_EQ(platform.memory().GetFile(test::kDropFile), test::DropFileText());
}

TEST_F(SaveVisitTest, EveryFailedStepOfTheDropFilesRewriteIsAFailure) {
  // Each leaves the new record and a whole drop file, old or (after the rename) new.
  const struct {
    MemoryFileSystem::Op op;
    const char* path;
    bool renamed;
  } cases[] = {
      {MemoryFileSystem::Op::kChmod, "/LORD/INFO$$$$.1", false},
      {MemoryFileSystem::Op::kSync, "/LORD/INFO$$$$.1", false},
      {MemoryFileSystem::Op::kRename, "/LORD/INFO.1", false},
      {MemoryFileSystem::Op::kDirectorySync, "/LORD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Puts back the text whose fifth line is 45, so a 29 there can only come from this case's own
    // rename.
    platform.memory().PutFile(test::kDropFile, test::DropFileText());
    platform.memory().FailNext(c.op, c.path, EIO);
    t.state.ShownMinutes = " 29";
    EXPECT_THROW(SaveVisit(a, 1), RuntimeError);
    const std::vector<std::string> drop =
        SplitLines(platform.memory().GetFile(test::kDropFile).value());
    ASSERT_EQ(drop.size(), 14u);
    EXPECT_EQ(drop[4], c.renamed ? "29" : "45");
    EXPECT_FALSE(platform.memory().HasFile("/LORD/INFO$$$$.1"));
  }
}

}  // namespace
}  // namespace cw
