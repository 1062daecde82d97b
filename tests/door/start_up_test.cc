/*
 * Runs whole visits through RunDoor on a scripted platform: a command line and queued input go in,
 * and the status, report, bytes sent and file log are checked afterwards. The command line leads
 * to the module's IGM file, that one to the host directory with the INFO and player files, and the
 * locks are held before the player's record is read and the port opened. Status 0 is a finished
 * visit, 1 a bad command line, 2 missing or unusable files, 5 the time limit, 6 the error trap and
 * 7 a busy node or player.
 */
#include "door/start_up.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "door/hostdata/player_record.h"
#include "platform/scripted/scripted_platform.h"

namespace cw {
namespace {

// All four parts come from one platform, so a test can look up there what the door did to each of
// them.
DoorSeams Seams(ScriptedPlatform& p) {
  return {p.clock(), p.console(), p.line(), p.files()};
}

// A node 1 on drive C (/c): the module in C:\LORD\IGM\, the host in C:\LORD\, the door
// started in /c/work.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is fixed because the time limit and the entry in DOOR.ERR depend on it.
    platform.SetTime(LocalTime{2026, 12, 22, 12, 0, 0});
    fs().SetDrive('C', "/c");
    fs().SetCurrentDirectory("/c/work");
    fs().PutFile("/c/LORD/IGM/IGM1.DAT", "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
    Drop("1");
    PlayerRecord player;
    // 9 characters and 11 blanks make up the 20 of the name field.
    player.name = "`2Sir Bob" + std::string(11, ' ');
    player.level = 3;
    // The drop file counts players from 0 and the file's records count from 1, so index 1 is
    // record 2. The 236 zero bytes stand in front as record 1.
    fs().PutFile("/c/LORD/PLAYER.DAT", std::string(236, '\0') + EncodePlayerRecord(player));
  }
  // In INFO.1 the first line is the player's index, the fifth the minutes allowed, the ninth the
  // port and the tenth its speed.
  void Drop(const std::string& comPort, const std::string& minutes = "30") {
    fs().PutFile("/c/LORD/INFO.1", "1\r\n3\r\nYES\r\nFAIRY NO\r\n" + minutes +
                                       "\r\nx\r\nJohn\r\nSmith\r\n" + comPort +
                                       "\r\n2400\r\n0\r\n\r\n\r\n\r\n");
  }
  MemoryFileSystem& fs() { return platform.memory(); }
  std::string Row(int row) { return platform.screen().RowText(row); }

  ScriptedPlatform platform;
};

TEST_F(StartUpTest, AnEmptyCommandLineShowsTheMessageAndReadsNothing) {
  const DoorOutcome outcome = RunDoor(Seams(platform), "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(2).substr(0, 32), "Invalid command line paramater. ");
  EXPECT_EQ(platform.screen().CursorRow(), 4);
  EXPECT_TRUE(fs().log().empty());
  EXPECT_TRUE(platform.portLog().empty());
  // Without a console to show the screen, the message also goes to standard error.
  EXPECT_NE(outcome.report.find("Invalid command line paramater."), std::string::npos);
}

TEST_F(StartUpTest, APathWithoutACapitalNIsAnInvalidCommandLine) {
  // Only a capital /N introduces the node. A small /n has to count as part of the path, since a
  // Linux path such as /c/nodes may hold it.
  EXPECT_EQ(RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /n1").status, 1);
  EXPECT_TRUE(fs().log().empty());
}

TEST_F(StartUpTest, EachMissingStartUpFileStopsWithAReportNamingItAndTouchesNothing) {
  struct Case {
    const char* remove;
    const char* commandLine;
    const char* file;
    int number;
  } cases[] = {
      {"/c/LORD/IGM/IGM1.DAT", "/CPC:\\LORD\\IGM /N1", "C:\\LORD\\IGM\\IGM1.DAT", 53},
      {"/c/LORD/INFO.1", "/CPC:\\LORD\\IGM /N1", "C:\\LORD\\INFO.1", 53},
      {"", "/CPC:\\LORD\\NOWHERE /N1", "C:\\LORD\\NOWHERE\\IGM1.DAT", 76},
      {"", "/CPC:\\LORD\\IGM /N2", "C:\\LORD\\IGM\\IGM2.DAT", 53},
  };
  for (const Case& c : cases) {
    ScriptedPlatform p;
    p.memory().SetDrive('C', "/c");
    // Keeps the directory there when IGM1.DAT is left out, so that the failure is 53 for the file
    // and not 76 for the directory, as it is for NOWHERE.
    p.memory().MakeDirectory("/c/LORD/IGM");
    for (const char* name : {"/c/LORD/IGM/IGM1.DAT", "/c/LORD/INFO.1", "/c/LORD/PLAYER.DAT"}) {
      // An empty remove matches no name: those two cases keep all three files and fail through
      // their command line.
      if (name != std::string(c.remove)) p.memory().PutFile(name, fs().GetFile(name).value());
    }
    const DoorOutcome outcome = RunDoor(Seams(p), c.commandLine);
    EXPECT_EQ(outcome.status, 2) << c.file;
    EXPECT_NE(outcome.report.find(c.file), std::string::npos) << outcome.report;
    EXPECT_NE(outcome.report.find("error " + std::to_string(c.number)), std::string::npos)
        << outcome.report;
    EXPECT_TRUE(p.portLog().empty());
    EXPECT_FALSE(p.memory().HasFile("DOOR.ERR"));
  }
}

TEST_F(StartUpTest, ALockFileThatCanBeNeitherOpenedNorMadeStopsStartUp) {
  // Something that is not the programs' lock file stands at its name, or the host directory
  // takes no new file: the door stops before it reads the player, naming the lock file.
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only host directory" : "a directory at the name");
    ScriptedPlatform p;
    p.memory().SetDrive('C', "/c");
    for (const char* name : {"/c/LORD/IGM/IGM1.DAT", "/c/LORD/INFO.1", "/c/LORD/PLAYER.DAT"}) {
      p.memory().PutFile(name, fs().GetFile(name).value());
    }
    if (readOnly) {
      // The lock file does not exist yet, so the door would have to make it in a directory that
      // takes no new file.
      p.memory().SetReadOnly("/c/LORD");
    } else {
      p.memory().MakeDirectory("/c/LORD/CWRIGHT.LCK");
    }
    const DoorOutcome outcome = RunDoor(Seams(p), "/CPC:\\LORD\\IGM /N1");
    EXPECT_EQ(outcome.status, 2);
    // rfind from position 0 matches only at the start, so the report must begin with this text;
    // the reason after the last colon is left open.
    EXPECT_EQ(
        outcome.report.rfind(
            "cwright1: cannot open the lock file \"C:\\LORD\\CWRIGHT.LCK\" (/c/LORD/CWRIGHT.LCK): ",
            0),
        0u)
        << outcome.report;
    EXPECT_EQ(p.sent(), "");
    EXPECT_EQ(p.memory().openRandomCount(), 0);  // the player file was not opened
  }
}

TEST_F(StartUpTest, ADropFileOfTooFewLinesIsReadingPastItsEnd) {
  // The file ends after two lines, well before the port in the ninth.
  fs().PutFile("/c/LORD/INFO.1", "1\r\n3\r\n");
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.report.find("error 62"), std::string::npos) << outcome.report;
}

TEST_F(StartUpTest, ARecordBeyondTheEndOfThePlayerFileStopsBeforeTheAdventure) {
  // Index 5 is record 6, but the player file holds two. The door has to stop here because a write
  // to record 6 would succeed and make the file longer.
  fs().PutFile(
      "/c/LORD/INFO.1",
      "5\r\n3\r\nYES\r\nFAIRY NO\r\n30\r\nx\r\nJohn\r\nSmith\r\n1\r\n2400\r\n0\r\n\r\n\r\n\r\n");
  const std::string before = fs().GetFile("/c/LORD/PLAYER.DAT").value();
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.report.find("C:\\LORD\\PLAYER.DAT"), std::string::npos) << outcome.report;
  EXPECT_NE(outcome.report.find("record 6"), std::string::npos) << outcome.report;
  EXPECT_EQ(fs().GetFile("/c/LORD/PLAYER.DAT"), before);
  EXPECT_EQ(platform.sent(), "");
  EXPECT_TRUE(platform.portLog().empty());
}

TEST_F(StartUpTest, APortThatCannotBeOpenedGoesToTheTrapAsAFailureAtLineZero) {
  // A failing port goes to the trap and ends with 6, not with 2 as the file failures do. Its entry
  // goes to DOOR.ERR in the current directory, /c/work, and not to the host's.
  platform.FailOpenLine(68);
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(outcome.status, 6);
  EXPECT_EQ(fs().GetFile("/c/work/DOOR.ERR"), " ERROR 68 at line 0 on 12-22-2026 at 12:00:00\r\n");
  // COM1 and 2400 are put together from the drop file's ninth and tenth lines.
  EXPECT_NE(outcome.report.find("COM1:2400,N,8,1,CS,DS,CD,DT on /dev/ttyS0"), std::string::npos)
      << outcome.report;
  EXPECT_EQ(Row(1).substr(0, 37), "Failure , notify Sysop or Programmer ");
}

TEST_F(StartUpTest, AVisitOpensTheDropFilesPortAndEndsAtTheMenuWithR) {
  // The input is queued beforehand because RunDoor returns only when the visit is over.
  platform.QueueLineBytes("R\r");
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(platform.openedPort(), 1);
  EXPECT_EQ(platform.openedSpeed(), 2400);
  EXPECT_NE(platform.sent().find("Welcome "), std::string::npos);
  EXPECT_NE(platform.sent().find("Entering the 'Other Places' Square "), std::string::npos);
}

TEST_F(StartUpTest, TheTimeLimitFallsOneMinuteBeforeTheHostsAllowance) {
  Drop("1", "2");                     // two minutes: the limit is one minute after the start
  // 61 seconds after 12:00:00 is just past the limit at 12:01:00. No R is queued, so the visit has
  // to end by itself.
  platform.QueueLineBytes("\r", 61);  // the redrawn menu's first output comes after the limit
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(outcome.status, 5);
  EXPECT_NE(platform.sent().find("TIME LIMIT EXCEEDED!\r"), std::string::npos);
}

TEST_F(StartUpTest, LocalReadsIgm1InTheCurrentDirectoryAndOpensNoPort) {
  // The fixture's IGM1.DAT is in /c/LORD/IGM; the first log entry shows that this copy in /c/work
  // was read instead.
  fs().PutFile("/c/work/IGM1.DAT", "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  // The keys come from the console, as there is no line. The drop file still names port 1, but a
  // local visit does not open it.
  platform.QueueKeys("R\r");
  const DoorOutcome outcome = RunDoor(Seams(platform), "local");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(platform.lineOpen());
  EXPECT_EQ(platform.openedPort(), 0);
  EXPECT_EQ(platform.sent(), "");
  EXPECT_EQ(fs().log().front(), "read /c/work/IGM1.DAT");
}

TEST_F(StartUpTest, ABusyNodeOrPlayerStopsTheDoorBeforeAnythingIsSentOrWritten) {
  // Another door holds the node, the player's record (record 2: the drop file's index 1),
  // or only another node or the neighbouring record, which does not stop this one.
  const struct {
    const char* what;
    LockSpan other;
    int status;
    const char* report;
  } cases[] = {
      {"node", NodeSpan(1), 7, "cwright1: node 1 is in use: another door runs on it"},
      {"player", RecordSpan(2), 7,
       "cwright1: the player of record 2 (Sir Bob) in \"C:\\LORD\\PLAYER.DAT\" is in use: a door "
       "on another node holds it"},
      {"another node", NodeSpan(2), 0, ""},
      {"neighbour", RecordSpan(1), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform p;
    p.SetTime(LocalTime{2026, 12, 22, 12, 0, 0});
    p.memory().SetDrive('C', "/c");
    p.memory().SetCurrentDirectory("/c/work");
    for (const char* name : {"/c/LORD/IGM/IGM1.DAT", "/c/LORD/INFO.1", "/c/LORD/PLAYER.DAT"}) {
      p.memory().PutFile(name, fs().GetFile(name).value());
    }
    p.memory().PutFile("/c/LORD/CWRIGHT.LCK", "");
    p.memory().SetMode("/c/LORD/CWRIGHT.LCK", 0600);  // as the programs make it
    const LockAttempt other = p.memory().HoldLock("C:\\LORD\\", c.other);
    // Makes sure that the case really meets a lock held by another door; otherwise the status
    // below would prove nothing.
    ASSERT_EQ(other.state, LockState::kHeld);
    p.QueueLineBytes("R\r");
    const DoorOutcome outcome = RunDoor(Seams(p), "/CPC:\\LORD\\IGM /N1");
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.report, c.report);
    if (c.status == 7) {
      EXPECT_EQ(p.sent(), "");
      EXPECT_TRUE(p.portLog().empty());
      // Entries for opening and locking are allowed, since the report takes Sir Bob's name from
      // the player file. An entry for any kind of write would fail here.
      for (const std::string& entry : p.memory().log()) {
        EXPECT_TRUE(entry.rfind("read ", 0) == 0 || entry.rfind("open ", 0) == 0 ||
                    entry.rfind("lock ", 0) == 0 || entry.rfind("unlock ", 0) == 0)
            << entry;
      }
    }
  }
}

TEST_F(StartUpTest, TheLocksAreHeldFromBeforeTheRecordIsReadToTheEnd) {
  // Another door tries both locks when the record is read.
  std::optional<LockState> node, player;
  // The hook runs inside RunDoor, at the moment the player file is opened. Busy at this point
  // means that the locks were taken earlier; if they came after the read, another door could
  // change the record in between.
  fs().OnNext(MemoryFileSystem::Op::kOpenReadWrite, "/c/LORD/PLAYER.DAT", [&] {
    node = fs().HoldLock("C:\\LORD\\", NodeSpan(1)).state;
    player = fs().HoldLock("C:\\LORD\\", RecordSpan(2)).state;
  });
  platform.QueueLineBytes("R\r");
  EXPECT_EQ(RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1").status, 0);
  EXPECT_EQ(node, LockState::kBusy);
  EXPECT_EQ(player, LockState::kBusy);
  // The end of the run releases them.
  EXPECT_EQ(fs().HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kHeld);
  EXPECT_EQ(fs().HoldLock("C:\\LORD\\", RecordSpan(2)).state, LockState::kHeld);
}

TEST_F(StartUpTest, WithoutLocksOnTheFileSystemTheVisitRunsAsBefore) {
  // The count of 2 covers both locks, node and player. ENOLCK means that no locks are to be had,
  // and the visit goes on without them, whereas a lock file that cannot be opened stops the door.
  fs().FailNext(MemoryFileSystem::Op::kLock, "", ENOLCK, 2);
  platform.QueueLineBytes("R\r");
  EXPECT_EQ(RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1").status, 0);
  EXPECT_NE(platform.sent().find("Entering the 'Other Places' Square "), std::string::npos);
}

TEST_F(StartUpTest, TextFromAFileReachesTheReportEscaped) {
  // A host line that would set the operator's terminal title and clear the screen.
  fs().PutFile("/c/LORD/IGM/IGM1.DAT", "C:\\\x1b]0;owned\a\x1b[2J\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(outcome.status, 2);
  // Escape and bell become the visible texts \x1b and \x07, while the path's own backslashes stay
  // single. The directory keeps its small letters because its line ends in a backslash.
  EXPECT_NE(outcome.report.find("C:\\\\x1b]0;owned\\x07\\x1b[2J\\INFO.1"), std::string::npos)
      << outcome.report;
  // The bound of 32 also rules out a line break inside the report. Without the cast, bytes from
  // 128 up would be negative where char is signed and fail the check.
  for (const char c : outcome.report)
    EXPECT_GE(static_cast<unsigned char>(c), 32) << outcome.report;
  EXPECT_EQ(platform.sent(), "");
}

TEST_F(StartUpTest, AMissingFileOnADriveWithoutItsVariableNamesTheVariable) {
  // SetUp assigns only C, so D: falls back to the root directory, and the report adds which
  // variable would change that.
  const DoorOutcome unassigned = RunDoor(Seams(platform), "/CPD:\\LORD\\IGM /N1");
  EXPECT_EQ(unassigned.status, 2);
  EXPECT_NE(unassigned.report.find("\"D:\\LORD\\IGM\\IGM1.DAT\""), std::string::npos)
      << unassigned.report;
  EXPECT_NE(unassigned.report.find("CHARMWRIGHT_DRIVE_D is not set, so D: stands for /"),
            std::string::npos)
      << unassigned.report;
  // The same kind of failure on the assigned drive C must come without the hint, which would only
  // mislead there.
  fs().RemoveHostFile("/c/LORD/INFO.1");
  const DoorOutcome assigned = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(assigned.status, 2);
  EXPECT_NE(assigned.report.find("C:\\LORD\\INFO.1"), std::string::npos) << assigned.report;
  EXPECT_EQ(assigned.report.find("CHARMWRIGHT_DRIVE"), std::string::npos) << assigned.report;
}

TEST_F(StartUpTest, TheTrapsReportSaysWhetherDoorErrWasWritten) {
  platform.FailOpenLine(68);
  const DoorOutcome logged = RunDoor(Seams(platform), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(logged.status, 6);
  EXPECT_TRUE(logged.report.ends_with("; logged in DOOR.ERR")) << logged.report;

  // A second platform is needed because the first run has already written /c/work/DOOR.ERR, and
  // the check for its absence would fail.
  ScriptedPlatform p;
  p.memory().SetDrive('C', "/c");
  p.memory().SetCurrentDirectory("/c/work");
  for (const char* name : {"/c/LORD/IGM/IGM1.DAT", "/c/LORD/INFO.1", "/c/LORD/PLAYER.DAT"}) {
    p.memory().PutFile(name, fs().GetFile(name).value());
  }
  p.FailOpenLine(68);
  // Failing to log must not hide the first failure: the status stays 6, and the report adds error
  // 70 for DOOR.ERR.
  p.memory().FailNext(MemoryFileSystem::Op::kAppend, "", EACCES);
  const DoorOutcome unlogged = RunDoor(Seams(p), "/CPC:\\LORD\\IGM /N1");
  EXPECT_EQ(unlogged.status, 6);
  EXPECT_FALSE(p.memory().HasFile("/c/work/DOOR.ERR"));
  EXPECT_EQ(unlogged.report.find("; logged in"), std::string::npos) << unlogged.report;
  EXPECT_NE(unlogged.report.find("could not be logged in DOOR.ERR: \"DOOR.ERR\""),
            std::string::npos)
      << unlogged.report;
  EXPECT_NE(unlogged.report.find("(error 70)"), std::string::npos) << unlogged.report;
}

TEST_F(StartUpTest, ALinuxModulePathMayHoldSlashNAndThreeDigitNodesAreRefused) {
  fs().PutFile("/c/nodes/igm/IGM1.DAT", "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  platform.QueueLineBytes("R\r");
  // The path runs from /CP to the capital /N, so the /n of /nodes does not end it.
  const DoorOutcome outcome = RunDoor(Seams(platform), "/CP/c/nodes/igm /N1");
  EXPECT_EQ(outcome.status, 0) << outcome.report;
  EXPECT_EQ(fs().log().front(), "read /c/nodes/igm/IGM1.DAT");

  ScriptedPlatform p;
  // 100 is refused as a fault of the command line, before a file is looked for. Taken as a node,
  // it would end with 2 for a missing file instead.
  const DoorOutcome node100 = RunDoor(Seams(p), "/CPC:\\LORD\\IGM /N100");
  EXPECT_EQ(node100.status, 1);
  EXPECT_TRUE(p.memory().log().empty());
  EXPECT_NE(node100.report.find("Invalid command line paramater."), std::string::npos);
}

}  // namespace
}  // namespace cw
