/*
 * Calls NewsEntry directly and compares the resulting LOGNOW.TXT in the memory tree with the
 * expected entry. The cases cover creating and appending, the player's name as it is written, the
 * directory the path is built from, and failures injected into the append and the flush.
 */
#include "door/adventure/news_entry.h"

#include <cerrno>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class NewsEntryTest : public test::AdventureTest {};

const std::string kEntry = test::NewsEntry("Sir Bob");

// The fixture puts only the player file and the drop file in the tree, so the news file does not
// exist yet.
TEST_F(NewsEntryTest, CreatesAMissingNewsFileWithTheEntryAlone) {
  NewsEntry(a);
  EXPECT_EQ(platform.memory().GetFile(test::kNewsFile), kEntry);
}

// Two calls must give two equal entries after the earlier line: a visit is added even if the same
// player is already in the news.
TEST_F(NewsEntryTest, AppendsToTheNewsOfTheDayWithoutLookingForAnEarlierEntry) {
  platform.memory().PutFile(test::kNewsFile, "`2Earlier news\r\n");
  NewsEntry(a);
  NewsEntry(a);
  EXPECT_EQ(platform.memory().GetFile(test::kNewsFile), "`2Earlier news\r\n" + kEntry + kEntry);
}

TEST_F(NewsEntryTest, NamesThePlayerWithoutTheNamesOwnColourCodes) {
  // PlayerName is the stored name without its codes: "`2Sir `0Bob" in the fixture.
  ASSERT_EQ(host.player.name.substr(0, 11), "`2Sir `0Bob");
  NewsEntry(a);
  const std::string news = platform.memory().GetFile(test::kNewsFile).value();
  EXPECT_EQ(news.find("`2Sir"), std::string::npos);
  EXPECT_NE(news.find("`0Sir Bob `2entered"), std::string::npos);
}

// ESC, CR, DEL and byte 1 each become one blank, so the name keeps its length, while the colour
// code `4 passes through. The replacement is made on a copy: the name and the record in memory
// must stay as they were.
TEST_F(NewsEntryTest, ControlBytesOfTheNameAreBlanksInTheNewsOnly) {
  host.PlayerName = std::string("\x1b[2J\rEvil\x7f`4Bob\x01");
  const PlayerRecord stored = host.player;
  NewsEntry(a);
  const std::string news = platform.memory().GetFile(test::kNewsFile).value();
  EXPECT_EQ(news, test::NewsEntry(" [2J Evil `4Bob "));
  EXPECT_EQ(host.PlayerName, std::string("\x1b[2J\rEvil\x7f`4Bob\x01"));
  EXPECT_EQ(EncodePlayerRecord(host.player), EncodePlayerRecord(stored));
}

TEST_F(NewsEntryTest, TakesTheHostDirectoryWithoutTheBlanksAroundIt) {
  // The directory is a 31-character field: two blanks before the path and 21 of padding after it
  // must both go, or the file name would be wrong.
  host.config.hostDir = FixedWidth("  C:\\LORD\\", 31);
  EXPECT_EQ(NewsFileName(a), "C:\\LORD\\LOGNOW.TXT");
  NewsEntry(a);
  EXPECT_TRUE(platform.memory().HasFile(test::kNewsFile));
}

// The first case needs no injected error, since the directory is not in the memory tree; the
// second has its append refused with EACCES.
TEST_F(NewsEntryTest, FailuresGoToTheErrorTrapAsRuntimeErrors) {
  struct {
    const char* hostDir;
    int failure;  // errno injected on the append, 0 for none
    int number;
  } const cases[] = {{"C:\\NOWHERE\\", 0, kPathNotFound},
                     {"C:\\LORD\\", EACCES, kPermissionDenied}};
  for (const auto& c : cases) {
    host.config.hostDir = FixedWidth(c.hostDir, 31);
    if (c.failure != 0)
      platform.memory().FailNext(MemoryFileSystem::Op::kAppend, test::kNewsFile, c.failure);
    try {
      NewsEntry(a);
      // Reached when NewsEntry returns normally, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << c.hostDir << " did not fail";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.hostDir;
    }
  }
  EXPECT_FALSE(platform.memory().HasFile(test::kNewsFile));
}

TEST_F(NewsEntryTest, AFailedEntryTakesBackItsOwnLinesOnlyAndLeavesNoEmptyFile) {
  // A first entry that cannot be flushed leaves no news file at all (it is flushed before
  // the file has its name).
  platform.memory().FailNext(MemoryFileSystem::Op::kSync, "", ENOSPC);
  EXPECT_THROW(NewsEntry(a), RuntimeError);
  EXPECT_FALSE(platform.memory().HasFile(test::kNewsFile));

  // Node 2's entry, appended while this one failed, stays whole.
  const std::string other = test::NewsEntry("Robin");
  platform.memory().PutFile(test::kNewsFile, "`2Earlier news\r\n");
  // The hook runs at the flush, when this entry is already in the file, so Robin's entry lands
  // after it. Cutting the file back to its earlier length would lose Robin's entry too.
  platform.memory().OnNext(MemoryFileSystem::Op::kSync, test::kNewsFile,
                           [&] { platform.memory().AppendToFile(test::kNewsFile, other); });
  platform.memory().FailNext(MemoryFileSystem::Op::kSync, test::kNewsFile, EIO);
  EXPECT_THROW(NewsEntry(a), RuntimeError);
  const std::string news = platform.memory().GetFile(test::kNewsFile).value();
  // The earlier line is 16 bytes with its CR LF; the file must still begin with it and end with
  // Robin's entry.
  EXPECT_EQ(news.substr(0, 16), "`2Earlier news\r\n");
  EXPECT_EQ(news.substr(news.size() - other.size()), other);
}

}  // namespace
}  // namespace cw
