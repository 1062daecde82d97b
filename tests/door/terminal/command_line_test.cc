#include "door/terminal/command_line.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ParseCommandLine, TakesTheModulePathAndNodeApartAsTheClassicProgramDoes) {
  struct Case {
    const char* line;
    CommandLineKind kind;
    const char* modulePath;
    int node;
    const char* configFile;
  } cases[] = {
      {"/CPC:\\LORD\\IGM /N1", CommandLineKind::kNode, "C:\\LORD\\IGM", 1,
       "C:\\LORD\\IGM\\IGM1.DAT"},
      {"   /CPC:\\LORD\\IGM /N1", CommandLineKind::kNode, "C:\\LORD\\IGM", 1,
       "C:\\LORD\\IGM\\IGM1.DAT"},
      {"/cpC:\\LORD\\IGM /N2", CommandLineKind::kNode, "C:\\LORD\\IGM", 2,
       "C:\\LORD\\IGM\\IGM2.DAT"},
      // The character in front of "/N" is always dropped.
      {"/CPC:\\LORD\\IGM/N1", CommandLineKind::kNode, "C:\\LORD\\IG", 1, "C:\\LORD\\IG\\IGM1.DAT"},
      {"/CPC:\\LORD\\IGM /N12", CommandLineKind::kNode, "C:\\LORD\\IGM", 12,
       "C:\\LORD\\IGM\\IGM12.DAT"},
      {"/CPc:\\lord\\igm /N7", CommandLineKind::kNode, "c:\\lord\\igm", 7,
       "c:\\lord\\igm\\IGM7.DAT"},
      {"/N3", CommandLineKind::kNode, "", 3, "\\IGM3.DAT"},
      {"/NX", CommandLineKind::kNode, "", 0, "\\IGM0.DAT"},
      // A Linux path: "/n" inside it is no node, which follows the "/N" that begins an
      // argument; a capital "/N" inside it does not end it either.
      {"/CP/srv/bbs/nodes/LORD/IGM /N1", CommandLineKind::kNode, "/srv/bbs/nodes/LORD/IGM", 1,
       "/srv/bbs/nodes/LORD/IGM\\IGM1.DAT"},
      {"/CP/srv/NODES/igm /N2", CommandLineKind::kNode, "/srv/NODES/igm", 2,
       "/srv/NODES/igm\\IGM2.DAT"},
      {"/CP/srv/n5/igm /N12", CommandLineKind::kNode, "/srv/n5/igm", 12, "/srv/n5/igm\\IGM12.DAT"},
      {"/CPC:\\LORD\\IGM /N9 /N3", CommandLineKind::kNode, "C:\\LORD\\IGM", 9,
       "C:\\LORD\\IGM\\IGM9.DAT"},
      {"LOCAL", CommandLineKind::kLocal, "", 1, "IGM1.DAT"},
      {"local", CommandLineKind::kLocal, "", 1, "IGM1.DAT"},
      // A path not ended by a capital "/N", or "/N" as the last two characters: no path.
      {"/CPC:\\LORD\\IGM /n1", CommandLineKind::kInvalid, "", 0, ""},
      {"/CPC:\\LORD\\IGM /N", CommandLineKind::kInvalid, "", 0, ""},
      // Three digits or more would be another node's files.
      {"/CPC:\\LORD\\IGM /N123", CommandLineKind::kInvalid, "", 0, ""},
      {"/CPC:\\LORD\\IGM /N100", CommandLineKind::kInvalid, "", 0, ""},
      {"/CPC:\\LORD\\IGM /N 100", CommandLineKind::kInvalid, "", 0, ""},
      {"/CPC:\\LORD\\IGM/N100", CommandLineKind::kInvalid, "", 0, ""},
      {"/CP", CommandLineKind::kInvalid, "", 0, ""},
      {"", CommandLineKind::kInvalid, "", 0, ""},
      {"   ", CommandLineKind::kInvalid, "", 0, ""},
  };
  for (const Case& c : cases) {
    TerminalState s;
    EXPECT_EQ(ParseCommandLine(s, c.line), c.kind) << c.line;
    if (c.kind == CommandLineKind::kInvalid) continue;
    EXPECT_EQ(s.ModulePath, c.modulePath) << c.line;
    EXPECT_EQ(s.NodeNumber, c.node) << c.line;
    EXPECT_EQ(s.ConfigFileName, c.configFile) << c.line;
  }
}

TEST(JoinArguments, RebuildsTheDosCommandTail) {
  const char* argv[] = {"cwright1", "/CPC:\\LORD\\IGM", "/N1"};
  EXPECT_EQ(JoinArguments(3, argv), "/CPC:\\LORD\\IGM /N1");
  const char* none[] = {"cwright1"};
  EXPECT_EQ(JoinArguments(1, none), "");
}

}  // namespace
}  // namespace cw
