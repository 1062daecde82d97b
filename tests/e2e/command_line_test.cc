// The programs' command lines, end to end: a Linux module path with "/n" in it, a node
// number of three digits, and --help and --version on all three programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "charmwright_version.h"
#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

TEST(E2eCommandLine, ALinuxModulePathMayHoldSlashN) {
  HostNode node;
  // The same module directory reached through a path with "/nodes" in it.
  std::filesystem::create_directory_symlink(node.root() + "/LORD", node.root() + "/nodes");
  DoorVisit visit(node, {.args = {"/CP" + node.root() + "/nodes/IGM", "/N1"}});
  ASSERT_TRUE(visit.Answer("  > ", "R")) << visit.run().errorOutput();
  EXPECT_EQ(visit.End(), 0);
}

TEST(E2eCommandLine, ANodeNumberOfThreeDigitsIsAnInvalidCommandLine) {
  HostNode node;
  const std::map<std::string, std::string> before = node.Files();
  DoorVisit visit(node, {.args = {"/CPC:\\LORD\\IGM", "/N100"}});
  EXPECT_EQ(visit.End(), 1);
  EXPECT_NE(visit.run().errorOutput().find("Invalid command line paramater."), std::string::npos)
      << visit.run().errorOutput();
  EXPECT_EQ(Printable(visit.Received()), "");
  EXPECT_EQ(node.Files(), before);
}

// What a program writes on its console for `args`, and its status.
struct Printed {
  int status;
  std::string output;
};

Printed RunPrinting(const std::string& program, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.console = TerminalStart::kRaw;
  options.lineVariable = "";
  options.errors = ErrorsTo::kCapture;
  ProgramRun run(BuiltProgram(program), options);
  const int status = run.Wait();
  return {status, run.consoleOutput()};
}

TEST(E2eCommandLine, EveryProgramAnswersHelpAndVersion) {
  struct Case {
    const char* program;
    const char* helpMentions;
  } cases[] = {{"cwright1", "CHARMWRIGHT_COMn"},
               {"cwsetup", "CHARMWRIGHT_DRIVE_X"},
               {"cwhost", "CHARMWRIGHT_DRIVE_C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const Printed help = RunPrinting(c.program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find(c.helpMentions), std::string::npos) << help.output;
    const Printed version = RunPrinting(c.program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string(c.program) + " (Charmwright) " CHARMWRIGHT_VERSION "\n");
  }
  // Only the exact single argument: anything more is the host's command line.
  const Printed door = RunPrinting("cwright1", {"--help", "/N1"});
  EXPECT_NE(door.status, 0);
  EXPECT_EQ(door.output.find("Usage"), std::string::npos);
}

TEST(E2eCommandLine, HelpAndVersionThatCannotBeWrittenAreAFailure) {
  // A script that keeps the text (cwsetup --help >usage.txt) on a full disk.
  for (const char* program : {"cwright1", "cwsetup", "cwhost"}) {
    for (const char* asked : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + asked);
      RunOptions options;
      options.args = {asked};
      options.lineVariable = "";
      options.errors = ErrorsTo::kCapture;
      options.outputTo = "/dev/full";
      ProgramRun run(BuiltProgram(program), options);
      EXPECT_EQ(run.Wait(), 1);
      EXPECT_EQ(run.errorOutput(), std::string(program) +
                                       ": cannot write to standard output: No space left on "
                                       "device\n");
    }
  }
}

}  // namespace
}  // namespace cw::test
