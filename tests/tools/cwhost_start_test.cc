// cwhost start run as the built program: the line a real cwsetup registered, played through
// to a saving visit of the real door; other entries, the caller's line and the report, the
// failures; and cwhost link-program and create's drive directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"
#include "tests/support/built_program.h"
#include "tests/support/co_tenant.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

const std::string kDoorLine =
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n`2Charm`0wright!\r\n";
const std::string kDown = "\x1b[B";

// The door a CWRIGHT1.EXE that is not there stands for: the cwright1 beside the built cwhost.
std::string DoorBesideCwhost() {
  return std::filesystem::path(BuiltProgram("cwhost")).parent_path().string() + "/cwright1";
}

// cwhost start in the node's directory with drive C: on it. The caller's line is a
// pseudo-terminal named in CHARMWRIGHT_COM1 unless `line` says otherwise; standard output is
// a terminal of its own (the report, when the caller is not on it), standard error captured.
RunOptions StartOptions(const HostNode& node, std::vector<std::string> args,
                        LineOn line = LineOn::kDevicePath) {
  RunOptions options;
  options.args = {"start"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
  options.cwd = node.root();
  options.line = line;
  if (line == LineOn::kDevicePath) options.console = TerminalStart::kRaw;
  options.errors = ErrorsTo::kCapture;
  options.faketime = kFastClock;
  return options;
}

::testing::AssertionResult Holds(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
}

// What cwhost wrote on its terminal after the door gave it back.
std::string ReportOnConsole(ProgramRun& run) {
  const std::string& console = run.consoleOutput();
  const size_t start = console.find("node 1: entry");
  return start == std::string::npos ? console : console.substr(start);
}

// Runs cwsetup on a terminal of its own as a sysop would: Save Node Configuration, then
// Install Charmwright, then Esc.
void InstallWithCwsetup(const HostNode& node) {
  RunOptions options;
  options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
  options.console = TerminalStart::kCooked;
  options.faketime = kFastClock;
  ProgramRun setup(BuiltProgram("cwsetup"), options);
  Caller sysop(setup, Caller::Sees::kConsole, "cwsetup");
  ASSERT_TRUE(sysop.Await("Esc to QUIT"));
  sysop.Type(kDown + kDown + kDown + kDown + "\r" + "\r" + "\x1b");
  ASSERT_TRUE(sysop.Await("Thank you for using our Program"));
  ASSERT_EQ(setup.Wait(30), 0);
}

TEST(CwhostStart, RunsTheLineCwsetupRegisteredAndReportsWhatTheVisitChanged) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10,strength=10"});
  InstallWithCwsetup(node);
  ASSERT_TRUE(Holds(node.Read("3RDPARTY.DAT"), kDoorLine));
  ASSERT_FALSE(HostFileExists(node.Host("IGM/CWRIGHT1.EXE")));
  const PlayerRecord before = node.Player();

  // An odd second: the encounter lowers charm, so that both fields change.
  RunOptions options = StartOptions(node, {"1"});
  options.faketime = kOddSecond;
  ProgramRun start(BuiltProgram("cwhost"), options);
  Caller caller(start, Caller::Sees::kLine, "cwhost start");
  ASSERT_TRUE(caller.Play(SavingVisit(Encounter::kAccepted)));
  EXPECT_EQ(start.Wait(30), 0);

  const PlayerRecord after = node.Player();
  ASSERT_NE(after.strength, before.strength);
  ASSERT_EQ(after.charm, before.charm - 4);
  const std::string report = ReportOnConsole(start);
  const std::string root = node.root();
  for (const std::string& line : {
           "node 1: entry 1 of C:\\LORD\\3RDPARTY.DAT (" + root +
               "/LORD/3RDPARTY.DAT), \"`2Charm`0wright!\": C:\\LORD\\IGM\\CWRIGHT1.EXE "
               "/CPC:\\LORD\\IGM /N1\n",
           "C:\\LORD\\IGM\\CWRIGHT1.EXE (" + root + "/LORD/IGM/CWRIGHT1.EXE) does not exist: " +
               "running " + DoorBesideCwhost() + ", the door installed beside cwhost\n",
           DoorBesideCwhost() + " ended with status 0: the caller went back to the host\n",
           std::string("C:\\LORD\\PLAYER.DAT record 1 (\"Sir Bob\"):\n"),
           "  119  strength       10 -> " + std::to_string(after.strength) + "\n",
           "  121  charm          10 -> " + std::to_string(after.charm) + "\n",
           "C:\\LORD\\INFO.1:\n  line 5  \"30\" -> \"" + node.DropLines()[4] + "\"\n",
       }) {
    EXPECT_TRUE(Holds(report, line));
  }
  EXPECT_EQ(start.errorOutput(), "");
}

TEST(CwhostStart, RunsTheEntryAskedForWithTheNodeForEveryStarInItsOwnDirectoryAndEnvironment) {
  HostNode node;
  // A module of its own, found in any letter case, that tells what it was given.
  WriteHostFile(node.Host("BIN/probe.sh"),
                "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" \"$(pwd)\" \"$CW_PROBE\" > probe.txt\n"
                "exit 3\n");
  ::chmod(node.Host("BIN/probe.sh").c_str(), 0755);
  WriteHostFile(node.Host("3RDPARTY.DAT"),
                "C:\\LORD\\BIN\\PROBE.SH  /N*\tNODE*X last*\r\n`2Probe\r\n" + kDoorLine);

  // The host directory as a Linux path longer than the node configuration's field, without
  // its final separator.
  const std::string longHost = node.root() + "/a-host-directory-longer-than-the-field";
  ASSERT_EQ(::symlink(node.Host("").c_str(), longHost.c_str()), 0);
  RunOptions options =
      StartOptions(node, {"7", "--module", "1", "--host", longHost}, LineOn::kStdio);
  options.env["CW_PROBE"] = "kept as it was";
  ProgramRun start(BuiltProgram("cwhost"), options);
  EXPECT_EQ(start.Wait(30), 3);  // the module's own status
  EXPECT_EQ(
      ReadHostFile(node.root() + "/probe.txt"),
      node.Host("BIN/probe.sh") + "\n/N7\nNODE7X\nlast7\n" + node.root() + "\nkept as it was\n");
  const std::string report = start.errorOutput();
  EXPECT_TRUE(Holds(report, "cwhost: node 7: entry 1 of " + longHost + "\\3RDPARTY.DAT"));
  EXPECT_TRUE(Holds(report, "cwhost: " + node.Host("BIN/probe.sh") + " ended with status 3\n"));
  EXPECT_TRUE(Holds(report, "cwhost: " + longHost + "\\INFO.7 names no player record\n"));
  EXPECT_EQ(start.lineOutput(), "");  // the caller is on standard output: none of the report
}

TEST(CwhostStart, NothingButTheDoorsBytesReachACallerOnStandardOutput) {
  for (const ErrorsTo errors : {ErrorsTo::kCapture, ErrorsTo::kLine}) {
    HostNode node;
    WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
    RunOptions options = StartOptions(node, {"1"}, LineOn::kStdio);
    options.errors = errors;
    ProgramRun start(BuiltProgram("cwhost"), options);
    Caller caller(start, Caller::Sees::kLine, "cwhost start");
    ASSERT_TRUE(caller.Play(LeavingAtOnce()));
    EXPECT_EQ(start.Wait(30), 0);
    const std::string& line = start.lineOutput();
    EXPECT_EQ(line.substr(0, 3), "\f\r\n");  // the door's own first bytes
    // With standard error apart, the report is there; with standard error on the caller's
    // line, it goes to the system log, and the caller gets none of it either way.
    EXPECT_FALSE(Holds(line, "cwhost"));
    EXPECT_FALSE(Holds(line, "ended with status"));
    if (errors == ErrorsTo::kCapture) {
      EXPECT_TRUE(
          Holds(start.errorOutput(), " ended with status 0: the caller went back to the host"));
    }
  }
}

// A line setting that names no line leaves the caller's line unknown: standard output may be
// it, as with stdio, so the report goes to standard error, and the door sends nothing either.
TEST(CwhostStart, ALineSettingThatNamesNoLineKeepsTheReportOffStandardOutput) {
  HostNode node;
  WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
  RunOptions options = StartOptions(node, {"1"}, LineOn::kStdio);
  options.env["CHARMWRIGHT_COM1"] = "telnet:stdio ";
  ProgramRun start(BuiltProgram("cwhost"), options);
  EXPECT_EQ(start.Wait(30), 6);  // the door's run-time error
  EXPECT_EQ(Printable(start.lineOutput()), "");
  EXPECT_TRUE(Holds(start.errorOutput(), " ended with status 6"));
}

TEST(CwhostStart, PassesATerminatingSignalOnToTheDoorAndStillReports) {
  HostNode node;
  WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
  ProgramRun start(BuiltProgram("cwhost"), StartOptions(node, {"1"}, LineOn::kStdio));
  Caller caller(start, Caller::Sees::kLine, "cwhost start");
  ASSERT_TRUE(caller.Await("  > "));
  ::kill(start.pid(), SIGTERM);
  EXPECT_EQ(start.Wait(30), 128 + SIGTERM);
  EXPECT_TRUE(Holds(start.errorOutput(), " ended with status 143: ended by signal 15\n"));
  EXPECT_TRUE(Holds(start.errorOutput(), "C:\\LORD\\INFO.1: unchanged\n"));
}

TEST(CwhostStart, SaysWhyItCouldNotStartAndEndsWithItsOwnStatus) {
  // A DOS program where the door's name is registered, as the classic module installs it.
  const std::string dosProgram = "MZ\x90\x00\x03\x00\x00\x00";
  struct Case {
    const char* name;
    std::string list;  // 3RDPARTY.DAT; none when empty
    std::vector<std::string> args;
    int status;
    std::string message;  // after "cwhost: "; <root> stands for the drive's directory
  };
  const Case cases[] = {
      {"NoModuleList",
       "",
       {"1"},
       125,
       "cannot read \"C:\\LORD\\3RDPARTY.DAT\" (<root>/LORD/3RDPARTY.DAT): File not found (error "
       "53): No such file or directory"},
      {"NoCharmwrightEntry",
       "C:\\LORD\\OTHER.EXE /N*\r\nOther\r\n",
       {"1"},
       125,
       "C:\\LORD\\3RDPARTY.DAT lists no Charmwright entry"},
      {"NoSuchEntry",
       kDoorLine,
       {"1", "--module", "2"},
       125,
       "C:\\LORD\\3RDPARTY.DAT has no entry 2: it lists 1 entry"},
      {"MissingProgram",
       "C:\\LORD\\NONE.EXE /N*\r\nNone\r\n",
       {"1", "--module=1"},
       127,
       "cannot run C:\\LORD\\NONE.EXE (<root>/LORD/NONE.EXE): it does not exist"},
      // What the file holds reaches the report with its control bytes escaped.
      {"EscapedProgram",
       "C:\\LORD\\NO\x1b[2JNE.EXE /N*\r\nNone\r\n",
       {"1", "--module=1"},
       127,
       "cannot run C:\\LORD\\NO\\x1b[2JNE.EXE (<root>/LORD/NO\\x1b[2JNE.EXE): it does not exist"},
      {"LongerThanALineIsHeld",
       "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N* " + std::string(5000, 'x') +
           "\r\nLong\r\n",
       {"1"},
       125,
       "cannot run entry 1 of C:\\LORD\\3RDPARTY.DAT (<root>/LORD/3RDPARTY.DAT): its command line "
       "is longer than 4096 bytes"},
      {"NotExecutable",
       "C:\\LORD\\IGM\\IGM1.DAT\r\nData\r\n",
       {"1", "--module", "1"},
       126,
       "cannot run <root>/LORD/IGM/IGM1.DAT: Permission denied"},
      {"DosProgram",
       kDoorLine,
       {"1"},
       126,
       "cannot run <root>/LORD/IGM/CWRIGHT1.EXE: Exec format error (not a Linux program"},
      {"NodeTooLarge", kDoorLine, {"100"}, 125, "NODE takes a whole number from 0 to 99"},
      {"NoNode", kDoorLine, {}, 125, "start takes NODE [--module N] [--host DIR]"},
      {"UnknownOption", kDoorLine, {"1", "--nope"}, 125, "unknown option '--nope' of start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostNode node;
    if (!c.list.empty()) WriteHostFile(node.Host("3RDPARTY.DAT"), c.list);
    if (std::string(c.name) == "DosProgram") {
      WriteHostFile(node.Host("IGM/CWRIGHT1.EXE"), dosProgram);
      ::chmod(node.Host("IGM/CWRIGHT1.EXE").c_str(), 0755);
    }
    const std::map<std::string, std::string> filesBefore = node.Files();
    ProgramRun start(BuiltProgram("cwhost"), StartOptions(node, c.args, LineOn::kStdio));
    EXPECT_EQ(start.Wait(30), c.status);
    std::string message = c.message;
    if (const size_t at = message.find("<root>"); at != std::string::npos)
      message.replace(at, 6, node.root());
    EXPECT_TRUE(Holds(start.errorOutput(), "cwhost: " + message));
    EXPECT_EQ(start.lineOutput(), "");
    EXPECT_EQ(node.Files(), filesBefore);
  }
}

// cwhost link-program with the drive on the node's directory; its exit status and output.
struct LinkOutcome {
  int status;
  std::string output;
};
LinkOutcome LinkProgram(const HostNode& node, std::vector<std::string> args,
                        std::optional<unsigned> user = {}) {
  RunOptions options;
  options.user = user;
  options.args = {"link-program"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
  options.console = TerminalStart::kRaw;
  options.errors = ErrorsTo::kCapture;
  ProgramRun run(BuiltProgram("cwhost"), options);
  const int status = run.Wait(30);
  return {status, run.consoleOutput() + run.errorOutput()};
}

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

TEST(CwhostLinkProgram, LinksTheRegisteredNameToTheDoorWhichStartThenRuns) {
  HostNode node;
  const std::string link = node.Host("IGM/CWRIGHT1.EXE");
  LinkOutcome outcome = LinkProgram(node, {});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(Holds(outcome.output, "linked " + link + " -> " + DoorBesideCwhost()));
  EXPECT_EQ(LinkTarget(link), DoorBesideCwhost());
  outcome = LinkProgram(node, {"c:\\lord\\igm"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(Holds(outcome.output, link + " already links to " + DoorBesideCwhost()));
  // Nothing else was left in the directory, such as the name the link was made under (the
  // lock file is the node configuration's writer's).
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(node.Host("IGM")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CWRIGHT.LCK", "CWRIGHT1.EXE", "IGM1.DAT"}));

  WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
  ProgramRun start(BuiltProgram("cwhost"), StartOptions(node, {"1"}, LineOn::kStdio));
  Caller caller(start, Caller::Sees::kLine, "cwhost start");
  ASSERT_TRUE(caller.Play(LeavingAtOnce()));
  EXPECT_EQ(start.Wait(30), 0);
  EXPECT_FALSE(Holds(start.errorOutput(), "does not exist"));
  EXPECT_TRUE(Holds(start.errorOutput(), "cwhost: " + link + " ended with status 0"));
}

TEST(CwhostLinkProgram, KeepsWhatStandsThereUnlessForcedAndNeverWritesThroughIt) {
  TempDir outside;
  const std::string target = outside / "precious";
  for (const bool planted : {false, true}) {
    SCOPED_TRACE(planted ? "a link to a file outside" : "a DOS program in lower case");
    HostNode node;
    WriteHostFile(target, "precious\n");
    ::chmod(target.c_str(), 0600);
    const std::string existing = node.Host(planted ? "IGM/CWRIGHT1.EXE" : "IGM/cwright1.exe");
    if (planted) {
      ASSERT_EQ(::symlink(target.c_str(), existing.c_str()), 0);
    } else {
      WriteHostFile(existing, "MZ dos program");
    }
    LinkOutcome outcome = LinkProgram(node, {});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(Holds(outcome.output, existing + " already exists (" +
                                          (planted ? "a link to " + target : "a file") +
                                          "): cwhost link-program --force replaces it"));
    EXPECT_EQ(planted ? LinkTarget(existing) : ReadHostFile(existing),
              planted ? target : "MZ dos program");

    outcome = LinkProgram(node, {"--force"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(LinkTarget(existing), DoorBesideCwhost());
    EXPECT_EQ(ReadHostFile(target), "precious\n");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

TEST(CwhostLinkProgram, RefusesAMissingModuleDirectoryOrADirectoryInTheWay) {
  HostNode node;
  LinkOutcome outcome = LinkProgram(node, {"C:\\LORD\\NONE\\"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(Holds(outcome.output, "the module directory C:\\LORD\\NONE\\ (" + node.root() +
                                        "/LORD/NONE) does not exist"));
  std::filesystem::create_directory(node.Host("IGM/CWRIGHT1.EXE"));
  outcome = LinkProgram(node, {"--force"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(Holds(outcome.output, node.Host("IGM/CWRIGHT1.EXE") + " is a directory"));
}

TEST(CwhostLinkProgram, RunAsRootTheLinkIsTheBoardsAndAReaderIsToldWhyNot) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  HostNode node;
  ASSERT_EQ(::chmod(node.root().c_str(), 0755), 0);
  const std::string link = node.Host("IGM/CWRIGHT1.EXE");
  // A user who may only read the board's directories cannot link; nothing is left there.
  LinkOutcome outcome = LinkProgram(node, {}, kSpareUser);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Holds(outcome.output, "cwhost: \"C:\\LORD\\IGM\\CWRIGHT1.EXE\" (" + link +
                                        "): Permission denied (error 70): Permission denied"))
      << outcome.output;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(node.Host("IGM")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CWRIGHT.LCK", "IGM1.DAT"}));

  // Root links on a board of another user's: the link is that user's.
  GiveTo(node.root(), kSpareUser);
  outcome = LinkProgram(node, {});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(st.st_uid, kSpareUser);
  EXPECT_EQ(st.st_gid, kSpareUser);
}

TEST(CwhostCreate, MakesTheDrivesDirectoryOrSaysWhichVariableToSet) {
  TempDir dir;
  RunOptions options;
  options.args = {"create", "--com", "1"};
  options.env = {{"CHARMWRIGHT_DRIVE_C", dir / "not/yet/there"}};
  options.errors = ErrorsTo::kCapture;
  {
    ProgramRun create(BuiltProgram("cwhost"), options);
    EXPECT_EQ(create.Wait(30), 0) << create.errorOutput();
  }
  EXPECT_TRUE(HostFileExists(dir / "not/yet/there/LORD/INFO.1"));
  EXPECT_TRUE(HostFileExists(dir / "not/yet/there/LORD/IGM/IGM1.DAT"));

  // Without the variable C: is /, where cwhost makes no directory of its own accord.
  const std::string name = "CWTEST" + std::to_string(::getpid());
  options.env.clear();
  options.args = {"create", "--host", "C:\\" + name + "\\", "--module", "C:\\" + name + "\\IGM\\"};
  ASSERT_EQ(::getenv("CHARMWRIGHT_DRIVE_C"), nullptr);
  ProgramRun create(BuiltProgram("cwhost"), options);
  EXPECT_EQ(create.Wait(30), 2);
  EXPECT_TRUE(Holds(create.errorOutput(), "cwhost: C:\\" + name + " would be /" + name +
                                              ", which does not exist: set CHARMWRIGHT_DRIVE_C "
                                              "to the directory that stands for drive C:"));
  EXPECT_FALSE(HostFileExists("/" + name));
}

}  // namespace
}  // namespace cw::test

namespace cw::test {
namespace {

TEST(CwhostStart, ASecondCallerOnANodeOrPlayerInUseIsToldSoAndTheReportNamesIt) {
  // Node 1's caller plays; the second caller comes in on node 1, or on node 2 as the same
  // player, through cwhost start on a lent line as under inetd.
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  node.Create({"--node", "2", "--no-players"});
  WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
  DoorVisit first(node);
  ASSERT_TRUE(first.Await("  > "));
  const struct {
    const char* node;
    const char* told;
    const char* report;
  } cases[] = {
      {"1", "\r\nNode 1 is in use. Please try again later.\r\n",
       "cwhost: node 1 is in use by another door\n"},
      {"2", "\r\nYour player is in use on another node. Please try again later.\r\n",
       "cwhost: the player of record 1 (\"Sir Bob\") is in use by a door on another node\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    RunOptions options = StartOptions(node, {c.node}, LineOn::kStdio);
    ProgramRun start(BuiltProgram("cwhost"), options);
    EXPECT_EQ(start.Wait(30), 7);
    start.WaitForLine(c.told, 2);
    EXPECT_EQ(start.lineOutput(), c.told);  // the one line, and nothing of the door's
    EXPECT_TRUE(Holds(start.errorOutput(),
                      " ended with status 7: the node or its player is in "
                      "use by another door\n"));
    EXPECT_TRUE(Holds(start.errorOutput(), c.report));
  }
  first.Type("R\r");
  EXPECT_EQ(first.End(), 0);
}

TEST(CwhostStart, AReportThatCannotBeWrittenOnStandardOutputGoesOnOnStandardError) {
  HostNode node;
  WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
  RunOptions options = StartOptions(node, {"1"});
  options.console.reset();
  options.outputTo = "/dev/full";
  ProgramRun start(BuiltProgram("cwhost"), options);
  Caller caller(start, Caller::Sees::kLine, "cwhost start");
  ASSERT_TRUE(caller.Play(LeavingAtOnce()));
  EXPECT_EQ(start.Wait(30), 0);  // the door's status
  const std::string& errors = start.errorOutput();
  EXPECT_TRUE(Holds(errors,
                    "cwhost: the report could not be written on standard output (No space left on "
                    "device); it goes on here\ncwhost: node 1: entry 1 of"));
  EXPECT_TRUE(Holds(errors, " ended with status 0: the caller went back to the host\n"));
}

}  // namespace
}  // namespace cw::test
