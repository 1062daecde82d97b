// The module list as cwhost start takes it apart: entries, the Charmwright entry, the
// command line with the node number put in.
#include "tools/cwhost/module_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"
#include "platform/text_file.h"
#include "tools/cwhost/usage_error.h"

namespace cw {
namespace {

const std::string kList =
    "C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n"
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n`2Charm`0wright!\r\n";

// The module list on drive C: of a file tree in memory.
class ModuleListTest : public ::testing::Test {
 protected:
  ModuleListTest() { files.SetDrive('C', "/bbs"); }
  ModuleEntry Find(const std::string& content, int wanted) {
    files.PutFile("/bbs/LORD/3RDPARTY.DAT", content);
    return FindModule(files, "C:\\LORD\\3RDPARTY.DAT", wanted);
  }
  MemoryFileSystem files;
};

TEST_F(ModuleListTest, TakesTheLinesTwoByTwo) {
  const ModuleEntry first = Find(kList + "\r\n\r\n", 1);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.commandLine, "C:\\LORD\\OTHER\\OTHER.EXE /N*");
  EXPECT_EQ(first.name, "`2Another place");
  const ModuleEntry second = Find(kList + "\r\n\r\n", 2);
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(second.commandLine, "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*");
  EXPECT_EQ(second.name, "`2Charm`0wright!");
  EXPECT_FALSE(second.cut);

  // A last command line without its name line is still an entry; Linux line ends are lines.
  const ModuleEntry odd = Find("A.EXE\nA\nB.EXE", 2);
  EXPECT_EQ(odd.commandLine, "B.EXE");
  EXPECT_EQ(odd.name, "");

  // Blank lines with more of the list after them are an entry (one that cannot be run).
  const ModuleEntry blank = Find("A.EXE\r\nA\r\n\r\n\r\nB.EXE\r\nB\r\n", 2);
  EXPECT_EQ(blank.commandLine, "");
  EXPECT_EQ(Find("A.EXE\r\nA\r\n\r\n\r\nB.EXE\r\nB\r\n", 3).commandLine, "B.EXE");
}

TEST_F(ModuleListTest, FindsTheCharmwrightEntryOrTheOneAskedFor) {
  EXPECT_EQ(Find(kList, 0).number, 2);
  EXPECT_EQ(Find(kList, 1).number, 1);
  // The marker in a name line does not make an entry of the command line after it.
  EXPECT_EQ(Find("A.EXE\r\nCWRIGHT1\r\nB.EXE\r\nB\r\n" + kList, 0).number, 4);

  struct Case {
    std::string list;
    int wanted;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n", 0, "lists no Charmwright entry"},
      // The installer's marker is written in capitals; a name alone does not make the entry.
      {"c:\\lord\\igm\\cwright1.exe /N*\r\n`2Charm`0wright!\r\n", 0, "lists no Charmwright entry"},
      {"OTHER.EXE\r\nCWRIGHT1\r\n", 0, "lists no Charmwright entry"},
      {kList, 3, "has no entry 3: it lists 2 entries"},
      // Blank lines after the last entry are no entries; a lone command line is one.
      {kList + "\r\n\r\n  \r\n", 3, "has no entry 3: it lists 2 entries"},
      {kList + "C.EXE\r\n", 4, "has no entry 4: it lists 3 entries"},
      {"A.EXE\r\nA\r\n", 2, "has no entry 2: it lists 1 entry"},
      {"", 1, "has no entry 1: it lists 0 entries"},
  };
  for (const Case& c : cases) {
    try {
      Find(c.list, c.wanted);
      ADD_FAILURE() << "no failure for entry " << c.wanted << " of " << c.list;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("C:\\LORD\\3RDPARTY.DAT"), std::string::npos);
    }
  }
  files.RemoveHostFile("/bbs/LORD/3RDPARTY.DAT");
  EXPECT_THROW(FindModule(files, "C:\\LORD\\3RDPARTY.DAT", 0), RuntimeError);
}

TEST_F(ModuleListTest, HoldsALineUpToTheLimitAndFindsTheMarkerBeyondIt) {
  // Far past what a line is kept of: the entry is found by its marker and said to be cut.
  const std::string padding(3 * kLineLimit, 'x');
  const ModuleEntry entry =
      Find("A.EXE " + padding + "\r\nA\r\nB.EXE " + padding + " CWRIGHT1\r\nB\r\n", 0);
  EXPECT_EQ(entry.number, 2);
  EXPECT_TRUE(entry.cut);
  EXPECT_EQ(entry.commandLine.size(), kLineLimit);
  EXPECT_EQ(entry.name, "B");
}

TEST(ModuleList, PutsTheNodeInPlaceOfEveryStarAndSplitsAtBlanks) {
  struct Case {
    std::string line;
    int16_t node;
    std::string program;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*",
       1,
       "C:\\LORD\\IGM\\CWRIGHT1.EXE",
       {"/CPC:\\LORD\\IGM", "/N1"}},
      {"C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*",
       12,
       "C:\\LORD\\IGM\\CWRIGHT1.EXE",
       {"/CPC:\\LORD\\IGM", "/N12"}},
      // Every star, also inside a word and in the program's path; runs of blanks and tabs.
      {"  C:\\NODE*\\DOOR.EXE\t /N* INFO.*  ", 3, "C:\\NODE3\\DOOR.EXE", {"/N3", "INFO.3"}},
      {"C:\\BIN\\ALONE.EXE", 0, "C:\\BIN\\ALONE.EXE", {}},
  };
  for (const Case& c : cases) {
    const ModuleCommand command = ExpandCommandLine(c.line, c.node);
    EXPECT_EQ(command.program, c.program) << c.line;
    EXPECT_EQ(command.args, c.args) << c.line;
  }
  EXPECT_THROW(ExpandCommandLine(" \t ", 1), UsageError);
}

TEST(ModuleList, KnowsTheDoorsProgramByItsLastComponent) {
  for (const char* path : {"C:\\LORD\\IGM\\CWRIGHT1.EXE", "c:/lord/igm/cwright1.exe",
                           "CWRIGHT1.EXE", "D:CWRIGHT1.EXE"}) {
    EXPECT_TRUE(NamesDoorProgram(path)) << path;
  }
  for (const char* path : {"C:\\LORD\\IGM\\CWRIGHT1.EXE.BAK", "C:\\CWRIGHT1.EXE\\OTHER.EXE",
                           "C:\\LORD\\IGM\\CWRIGHT1", "C:\\LORD\\IGM\\XCWRIGHT1.EXE", ""}) {
    EXPECT_FALSE(NamesDoorProgram(path)) << path;
  }
}

}  // namespace
}  // namespace cw
