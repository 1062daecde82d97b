// The module list as cwhost start takes it apart: entries, the Charmwright entry, the
// command line with the node number put in.
#include "tools/cwhost/module_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cwhost/usage_error.h"

namespace cw {
namespace {

const std::string kList =
    "C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n"
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n`2Charm`0wright!\r\n";

TEST(ModuleList, TakesTheLinesTwoByTwo) {
  const std::vector<ModuleEntry> entries = ParseModuleList(kList + "\r\n\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 1);
  EXPECT_EQ(entries[0].commandLine, "C:\\LORD\\OTHER\\OTHER.EXE /N*");
  EXPECT_EQ(entries[0].name, "`2Another place");
  EXPECT_EQ(entries[1].number, 2);
  EXPECT_EQ(entries[1].name, "`2Charm`0wright!");

  // A last command line without its name line is still an entry; Linux line ends are lines.
  const std::vector<ModuleEntry> odd = ParseModuleList("A.EXE\nA\nB.EXE");
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[1].commandLine, "B.EXE");
  EXPECT_EQ(odd[1].name, "");
  EXPECT_TRUE(ParseModuleList("").empty());
}

TEST(ModuleList, FindsTheCharmwrightEntryOrTheOneAskedFor) {
  const std::vector<ModuleEntry> entries = ParseModuleList(kList);
  EXPECT_EQ(SelectModule(entries, 0, "C:\\LORD\\3RDPARTY.DAT").number, 2);
  EXPECT_EQ(SelectModule(entries, 1, "C:\\LORD\\3RDPARTY.DAT").number, 1);

  struct Case {
    std::string list;
    int wanted;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n", 0, "lists no Charmwright entry"},
      // The installer's marker is written in capitals; a name alone does not make the entry.
      {"c:\\lord\\igm\\cwright1.exe /N*\r\n`2Charm`0wright!\r\n", 0, "lists no Charmwright entry"},
      {kList, 3, "has no entry 3: it lists 2 entries"},
      {"", 1, "has no entry 1: it lists 0 entries"},
  };
  for (const Case& c : cases) {
    try {
      SelectModule(ParseModuleList(c.list), c.wanted, "C:\\LORD\\3RDPARTY.DAT");
      ADD_FAILURE() << "no failure for entry " << c.wanted << " of " << c.list;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("C:\\LORD\\3RDPARTY.DAT"), std::string::npos);
    }
  }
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
