// What cwhost start reports as changed in a node's host files, on a file tree in memory.
#include "tools/cwhost/node_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/hostdata/player_record.h"
#include "platform/basic_text.h"
#include "platform/scripted/memory_file_system.h"
#include "platform/text_file.h"
#include "tools/cwhost/player_fields.h"

namespace cw {
namespace {

class NodeChangesTest : public ::testing::Test {
 protected:
  NodeChangesTest() {
    // The drive has to be mapped first: the Put helpers write under /bbs, while the code under
    // test asks for C:\LORD.
    files.SetDrive('C', "/bbs");
    config.hostDir = NormaliseConfigDir("C:\\LORD\\");
    PutDrop("1", "30");
    PutPlayers({Player("First", 1), Player("`2Second", 5)});
  }

  // All fields but name and charm keep DefaultPlayer's values, so a test's expected lines name
  // only what it changed itself.
  static PlayerRecord Player(const std::string& name, int16_t charm) {
    PlayerRecord p = DefaultPlayer();
    p.name = FixedWidth(name, 20);
    p.charm = charm;
    return p;
  }
  void PutDrop(const std::string& record, const std::string& minutes) {
    files.PutFile("/bbs/LORD/INFO.2", JoinLines({record, "3", "YES", "FAIRY NO", minutes, "",
                                                 "Test", "Player", "1", "2400", "0", "", "", ""}));
  }
  // Rewrites the whole file, so a record's number is its place in `players`, and a shorter list
  // takes the last records away.
  void PutPlayers(const std::vector<PlayerRecord>& players) {
    std::string content;
    for (const PlayerRecord& p : players) content += EncodePlayerRecord(p);
    files.PutFile("/bbs/LORD/PLAYER.DAT", content);
  }

  MemoryFileSystem files;
  NodeConfig config;
};

TEST_F(NodeChangesTest, NamesEveryChangedFieldAndLineWithBothValues) {
  const NodeFiles before = ReadNodeFiles(files, config, 2);
  EXPECT_EQ(before.dropFile, "C:\\LORD\\INFO.2");
  EXPECT_EQ(before.recordNumber, 2);  // line 1 counts from 0

  // Strength goes from the default 10 to 12 and charm from 5 to 7; the untouched fields must not
  // appear in the report.
  PlayerRecord changed = Player("`2Second", 7);
  changed.strength = 12;
  PutPlayers({Player("First", 1), changed});
  PutDrop("1", "28");
  const NodeFiles after = ReadNodeFiles(files, config, 2, before.recordNumber);
  EXPECT_EQ(DescribeChanges(before, after), (std::vector<std::string>{
                                                "C:\\LORD\\PLAYER.DAT record 2 (\"Second\"):",
                                                "  119  strength       10 -> 12",
                                                "  121  charm          5 -> 7",
                                                "C:\\LORD\\INFO.2:",
                                                "  line 5  \"30\" -> \"28\"",
                                            }));
}

// A record number is the index plus one: 32767 would give 32768, one more than an int16_t holds,
// 99999 is itself too large, and -2 would give -1. All three must come back as 0, meaning no
// record.
TEST_F(NodeChangesTest, AnIndexNoRecordNumberNamesNamesNoRecord) {
  // The door plays no record for these, so none is reported as the caller's.
  for (const char* index : {"32767", "99999", "-2"}) {
    SCOPED_TRACE(index);
    PutDrop(index, "30");
    const NodeFiles before = ReadNodeFiles(files, config, 2);
    EXPECT_EQ(before.recordNumber, 0);
    EXPECT_EQ(DescribeChanges(before, ReadNodeFiles(files, config, 2, before.recordNumber)),
              (std::vector<std::string>{"C:\\LORD\\INFO.2 names no player record",
                                        "C:\\LORD\\INFO.2: unchanged"}));
  }
}

TEST_F(NodeChangesTest, SaysUnchangedGoneAndNewAndEscapesWhatTheFilesHold) {
  const NodeFiles before = ReadNodeFiles(files, config, 2);
  EXPECT_EQ(DescribeChanges(before, ReadNodeFiles(files, config, 2, before.recordNumber)),
            (std::vector<std::string>{"C:\\LORD\\PLAYER.DAT record 2 (\"Second\"): unchanged",
                                      "C:\\LORD\\INFO.2: unchanged"}));

  // A control byte in a new line is shown escaped, never sent as it is.
  PutDrop("1", "\x1b[2J");
  const NodeFiles escaped = ReadNodeFiles(files, config, 2, before.recordNumber);
  // The drop file's lines come after the record's, so the changed line is the last one.
  EXPECT_EQ(DescribeChanges(before, escaped).back(), "  line 5  \"30\" -> \"\\x1B[2J\"");

  // PLAYER.DAT still exists here but ends after record 1, which must count as gone too.
  PutPlayers({Player("First", 1)});  // the record is no longer there
  files.RemoveHostFile("/bbs/LORD/INFO.2");
  EXPECT_EQ(
      DescribeChanges(before, ReadNodeFiles(files, config, 2, before.recordNumber)),
      (std::vector<std::string>{"C:\\LORD\\PLAYER.DAT record 2: gone", "C:\\LORD\\INFO.2: gone"}));

  const NodeFiles none = ReadNodeFiles(files, config, 2, 2);
  // Index 0 would name record 1, yet record 2 is the one reported below: the number passed in wins
  // over the file's.
  PutDrop("0", "30");
  PutPlayers({Player("First", 1), Player("New", 1)});
  EXPECT_EQ(DescribeChanges(none, ReadNodeFiles(files, config, 2, 2)),
            (std::vector<std::string>{"C:\\LORD\\PLAYER.DAT record 2 (\"New\"): new",
                                      "C:\\LORD\\INFO.2: new"}));
}

TEST_F(NodeChangesTest, ReadsNothingItCannotAndCreatesNothing) {
  files.RemoveHostFile("/bbs/LORD/PLAYER.DAT");
  const NodeFiles before = ReadNodeFiles(files, config, 2);
  EXPECT_FALSE(before.record.has_value());
  EXPECT_FALSE(files.HasFile("/bbs/LORD/PLAYER.DAT"));
  // INFO.2 still holds index 1, so the report can name record 2 although there is no PLAYER.DAT.
  EXPECT_EQ(DescribeChanges(before, before).front(),
            "C:\\LORD\\PLAYER.DAT record 2: not there, before or after");

  PutDrop("-5", "30");  // a record index before the first record names none
  EXPECT_EQ(DescribeChanges(ReadNodeFiles(files, config, 2), ReadNodeFiles(files, config, 2)),
            (std::vector<std::string>{"C:\\LORD\\INFO.2 names no player record",
                                      "C:\\LORD\\INFO.2: unchanged"}));
}

}  // namespace
}  // namespace cw
