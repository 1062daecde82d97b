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
  ASSERT_TRUE(visit.Play(ToTheCottage()));
  EXPECT_EQ(visit.End(), 6);
  const std::string& received = visit.Received();
  const std::string last =
      Lines({"Failure , notify Sysop or Programmer", ""}) + kWhite + Lines({"Returning to BBS "});
  EXPECT_TRUE(received.ends_with(last)) << Printable(received.substr(received.size() - 200));
  EXPECT_TRUE(OnlyColourSequences(received));
}

// A line setting that names no line at all: the door cannot know which line is the
// caller's, so standard input and output count as the caller's, as with stdio.
TEST(E2eReports, ALineSettingThatNamesNoLineKeepsTheScreenAndTheReportOffTheCaller) {
  struct Case {
    const char* value;
    int number;
    const char* why;
  } cases[] = {
      {"telnet:/dev/ttyS0", 64, "not a device path, stdio, fd:N, telnet:stdio or telnet:fd:N"},
      {"fd:x", 64, "not a device path, stdio, fd:N, telnet:stdio or telnet:fd:N"},
      {"telnet:stdio ", 64, "not a device path, stdio, fd:N, telnet:stdio or telnet:fd:N"},
      {"/nonexistent/ttyS9", 68, "No such file or directory"},
      {"fd:987", 68, "no such open descriptor"},
  };
  for (const Case& c : cases) {
    for (const ErrorsTo errors : {ErrorsTo::kLine, ErrorsTo::kCapture}) {
      SCOPED_TRACE(std::string(c.value) +
                   (errors == ErrorsTo::kLine ? ", errors on the line" : ""));
      HostNode node;
      RunOptions options;
      options.args = {"/CPC:\\LORD\\IGM", "/N1"};
      options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}, {"CHARMWRIGHT_COM1", c.value}};
      options.lineVariable = "";
      options.line = LineOn::kStdio;  // standard input and output on the caller's terminal
      options.errors = errors;
      options.cwd = node.root();
      options.faketime = kFastClock;
      ProgramRun run(BuiltProgram("cwright1"), options);
      EXPECT_EQ(run.Wait(), 6);
      EXPECT_EQ(Printable(run.lineOutput()), "");
      EXPECT_TRUE(ReadHostFile(node.root() + "/DOOR.ERR")
                      .starts_with(" ERROR " + std::to_string(c.number) + " at line 0 on "));
      if (errors == ErrorsTo::kCapture) {
        const std::string& report = run.errorOutput();
        EXPECT_NE(
            report.find("cwright1: stopped by a run-time error: \"COM1:2400,N,8,1,CS,DS,CD,DT "
                        "on " +
                        std::string(c.value) + "\": "),
            std::string::npos)
            << report;
        EXPECT_NE(report.find(" (error " + std::to_string(c.number) + "): " + c.why),
                  std::string::npos)
            << report;
      }
    }
  }
}

// A launcher that leaves the caller on the door's controlling terminal and names it by its
// other name, /dev/tty: standard input, output and error are then the caller's line too.
TEST(E2eReports, ACallerOnDevTtyGetsNeitherTheLocalScreenNorAReport) {
  for (const bool visit : {false, true}) {
    SCOPED_TRACE(visit ? "a visit" : "a start-up failure");
    HostNode node(visit ? std::vector<std::string>{} : std::vector<std::string>{"--no-drop"});
    RunOptions options;
    options.args = {"/CPC:\\LORD\\IGM", "/N1"};
    options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}, {"CHARMWRIGHT_COM1", "/dev/tty"}};
    options.lineVariable = "";
    options.console = TerminalStart::kCooked;  // the controlling terminal, on 0, 1 and 2
    options.cwd = node.root();
    options.faketime = kFastClock;
    ProgramRun run(BuiltProgram("cwright1"), options);
    if (!visit) {
      EXPECT_EQ(run.Wait(), 2);
      EXPECT_EQ(Printable(run.consoleOutput()), "");
      continue;
    }
    if (!run.WaitForConsole("Your command") && run.Wait() == 6 &&
        ReadHostFile(node.root() + "/DOOR.ERR").starts_with(" ERROR 68 ")) {
      // Every process's /dev/tty takes the one lock file LCK..tty: a run of this test in
      // another build holds it.
      GTEST_SKIP() << "/dev/tty's lock file is held by another door";
    }
    run.SendConsole("R\r");
    EXPECT_EQ(run.Wait(), 0);
    const std::string& received = run.consoleOutput();
    EXPECT_NE(received.find("Entering the 'Other Places' Square"), std::string::npos);
    // No status bar, no frame of the local screen.
    EXPECT_EQ(received.find("Ver. 1.02a"), std::string::npos) << Printable(received);
    EXPECT_TRUE(OnlyColourSequences(received));
  }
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
  ASSERT_TRUE(visit.Play(ToTheCottage()));
  EXPECT_EQ(visit.End(), 6);
  const std::string& report = visit.run().errorOutput();
  EXPECT_NE(report.find("cwright1: stopped by a run-time error: "), std::string::npos) << report;
  EXPECT_NE(report.find("(error 75)"), std::string::npos) << report;
  EXPECT_NE(report.find("LOGNOW.TXT"), std::string::npos) << report;
  EXPECT_NE(report.find("could not be logged in DOOR.ERR: \"DOOR.ERR\""), std::string::npos)
      << report;
  EXPECT_EQ(report.find("; logged in DOOR.ERR"), std::string::npos) << report;
  // The caller is told as always.
  EXPECT_TRUE(visit.Received().ends_with(Lines({"Returning to BBS "})));
}

}  // namespace
}  // namespace cw::test
