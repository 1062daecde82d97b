// The system operator's reports, end to end: never on the caller's line (a stdio launcher
// that puts standard error on the caller's terminal too), escaped when they quote a file,
// and true about DOOR.ERR.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

using namespace ansi;

// The door under a launcher that gives it one pseudo-terminal as standard input, output and
// error, the caller's line named stdio.
DoorOptions StdioWithErrorsOnTheLine() {
  DoorOptions options;
  options.line = CallerLine::kStdio;
  options.errors = ErrorsTo::kLine;
  return options;
}

TEST(E2eReports, AStartUpFailureUnderAStdioLauncherSendsTheCallerNothingAtAll) {
  HostNode node({"--no-drop"});
  DoorVisit visit(node, StdioWithErrorsOnTheLine());
  EXPECT_EQ(visit.End(), 2);
  // Neither the local screen nor the report (which goes to the system log).
  EXPECT_EQ(Printable(visit.Received()), "");
}

TEST(E2eReports, UnderAStdioLauncherTheTrapsLinesAreTheLastBytesTheCallerGets) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  std::filesystem::create_directory(node.Host("LOGNOW.TXT"));  // the news cannot be appended
  DoorVisit visit(node, StdioWithErrorsOnTheLine());
  ASSERT_TRUE(visit.Answer("  > ", "E"));
  for (int screen = 1; screen <= 4; ++screen) ASSERT_TRUE(visit.Answer("<More>", ""));
  EXPECT_EQ(visit.End(), 6);
  const std::string& received = visit.Received();
  const std::string last =
      Lines({"Failure , notify Sysop or Programmer", ""}) + kWhite + Lines({"Returning to BBS "});
  EXPECT_TRUE(received.ends_with(last)) << Printable(received.substr(received.size() - 200));
  EXPECT_TRUE(OnlyColourSequences(received));
}

TEST(E2eReports, AnEscapeSequenceInTheNodesHostLineReachesTheReportEscaped) {
  HostNode node;
  // A host line that would set the operator's terminal title and clear the screen.
  WriteHostFile(node.Host("IGM/IGM1.DAT"),
                "C:\\LORD\\\x1b]0;owned\a\x1b[2J\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  DoorVisit visit(node);
  EXPECT_EQ(visit.End(), 2);
  const std::string& report = visit.run().errorOutput();
  EXPECT_NE(report.find("C:\\LORD\\\\x1b]0;owned\\x07\\x1b[2J\\INFO.1"), std::string::npos)
      << Printable(report);
  for (const char c : report) {
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << Printable(report);
  }
  EXPECT_EQ(Printable(visit.Received()), "");
}

TEST(E2eReports, TheTrapsReportSaysSoWhenDoorErrCannotBeWritten) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  std::filesystem::create_directory(node.Host("LOGNOW.TXT"));
  std::filesystem::create_directory(node.root() + "/DOOR.ERR");  // stops root too
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Answer("  > ", "E"));
  for (int screen = 1; screen <= 4; ++screen) ASSERT_TRUE(visit.Answer("<More>", ""));
  EXPECT_EQ(visit.End(), 6);
  const std::string& report = visit.run().errorOutput();
  EXPECT_NE(report.find("run-time error 75"), std::string::npos) << report;
  EXPECT_NE(report.find("LOGNOW.TXT"), std::string::npos) << report;
  EXPECT_NE(report.find("could not be logged in DOOR.ERR: \"DOOR.ERR\""), std::string::npos)
      << report;
  EXPECT_EQ(report.find("; logged in DOOR.ERR"), std::string::npos) << report;
  // The caller is told as always.
  EXPECT_TRUE(visit.Received().ends_with(Lines({"Returning to BBS "})));
}

}  // namespace
}  // namespace cw::test
