// What callers and boards do to a line, end to end: a caller who stops reading, DEL for
// Backspace, a line of thousands of semicolons, doors that meet on one device and the lock
// files they find there, SIGHUP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/posix/device_lock.h"
#include "tests/e2e/socket_door.h"
#include "tests/support/lock_files.h"

namespace cw::test {
namespace {

using namespace ansi;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Three hundred title screens asked for: far more than any line holds unread.
const std::string kManyTitles = [] {
  std::string keys;
  for (int i = 0; i < 300; ++i) keys += "T\r";
  return keys;
}();

enum class StalledOn { kCom1, kStdio, kTelnetSocket };

class E2eStalledCaller : public ::testing::TestWithParam<StalledOn> {};

// The clock runs 60 times faster: the minute without progress passes in a second.
TEST_P(E2eStalledCaller, ACallerWhoStopsReadingIsCarrierLossWithinAMinuteAndNothingIsSaved) {
  HostNode node;
  const std::map<std::string, std::string> before = node.Files();
  const auto start = std::chrono::steady_clock::now();
  int status = -1;
  if (GetParam() == StalledOn::kTelnetSocket) {
    // Small buffers on both ends, as a launcher and a client may choose them.
    SocketDoor door(node, SocketHandover::kStdio, kFastClock, 4096);
    RawCaller caller(door.port(), 4096);
    ProgramRun& run = door.Start();
    ASSERT_TRUE(caller.WaitFor("  > "));
    caller.Send(kManyTitles);
    status = run.Wait(30);
  } else {
    DoorVisit visit(
        node, {.line = GetParam() == StalledOn::kCom1 ? CallerLine::kCom1 : CallerLine::kStdio});
    ASSERT_TRUE(visit.Await("  > "));
    visit.Type(kManyTitles);
    // From here nothing is read from the line.
    while (visit.run().Running() && SecondsSince(start) < 30) ::usleep(20000);
    status = visit.End();
  }
  EXPECT_EQ(status, 4);
  EXPECT_LT(SecondsSince(start), 20.0);  // a minute of the door's clock, not two hours
  EXPECT_EQ(node.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Lines, E2eStalledCaller,
                         ::testing::Values(StalledOn::kCom1, StalledOn::kStdio,
                                           StalledOn::kTelnetSocket),
                         [](const ::testing::TestParamInfo<StalledOn>& test) {
                           switch (test.param) {
                             case StalledOn::kCom1:
                               return "Com1";
                             case StalledOn::kStdio:
                               return "Stdio";
                             case StalledOn::kTelnetSocket:
                               return "TelnetSocket";
                           }
                           return "";
                         });

// The door on the caller's own terminal (stdio) takes its type from TERM: an xterm or the
// Linux console gets every clear as the ANSI home and clear, a BBS terminal, a terminal it
// does not know and a device line (whose TERM is the door's, not the caller's) the form feed.
TEST(E2eClears, TheCallersTermOnAStdioTerminalChoosesHowTheScreenIsCleared) {
  struct Case {
    CallerLine line;
    const char* term;
    bool ansiClear;
  } cases[] = {
      {CallerLine::kStdio, "xterm-256color", true}, {CallerLine::kStdio, "linux", true},
      {CallerLine::kStdio, "ansi-bbs", false},      {CallerLine::kStdio, "", false},
      {CallerLine::kCom1, "xterm", false},          {CallerLine::kFd3, "xterm", false},
  };
  for (const Case& c : cases) {
    HostNode node;
    DoorVisit visit(node, {.line = c.line, .term = c.term});
    ASSERT_TRUE(visit.Answer("  > ", "E")) << c.term;
    ASSERT_TRUE(visit.Await("<More>")) << c.term;
    const std::string clear = c.ansiClear ? "\x1b[H\x1b[2J\r\n" : "\f\r\n";
    const std::string& got = visit.Received();
    EXPECT_TRUE(got.starts_with(clear)) << c.term << ": " << Printable(got.substr(0, 20));
    EXPECT_NE(got.find(Typed("E") + clear), std::string::npos) << c.term;
    EXPECT_EQ(got.find(c.ansiClear ? "\f" : "\x1b[H"), std::string::npos) << c.term;
    visit.run().HangUp();
    EXPECT_EQ(visit.End(), 4);
  }
}

TEST(E2eCallerKeys, DelRubsOutAsBackspaceDoes) {
  HostNode node;
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Answer("  > ",
                           "X\x7f"
                           "E"));
  ASSERT_TRUE(visit.Await("<More>"));
  EXPECT_TRUE(
      visit.Received().substr(visit.Received().find("  > ") + 4).starts_with("X\b \bE\r\n\f\r\n"))
      << Printable(visit.Received());
  visit.run().HangUp();
  EXPECT_EQ(visit.End(), 4);
}

TEST(E2eCallerKeys, ALineOf4096SemicolonsAnswersAHundredAndOnePromptsAndNoMore) {
  HostNode node;
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Await("  > "));
  const size_t before = visit.Received().size();
  visit.Type(std::string(4096, ';') + "\r");
  // Enter alone at the menu shows it again: once for the line, once for each answer queued.
  for (int prompt = 1; prompt <= 101; ++prompt) ASSERT_TRUE(visit.Await("  > ")) << prompt;
  EXPECT_FALSE(visit.run().WaitForLine("  > ", 1, visit.Received().size()));
  const size_t sent = visit.Received().size() - before;
  EXPECT_LT(sent, 200u * 1024) << sent;  // was 4.4 MB
  ASSERT_TRUE(visit.run().Running());
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
}

// The door on `node` with its caller on the terminal device `device`, standard error
// captured.
std::unique_ptr<ProgramRun> DoorOnDevice(const HostNode& node, const std::string& device) {
  RunOptions options;
  options.args = {"/CPC:\\LORD\\IGM", "/N1"};
  options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}, {"CHARMWRIGHT_COM1", device}};
  options.lineVariable = "";
  options.cwd = node.root();
  options.faketime = kFastClock;
  options.errors = ErrorsTo::kCapture;
  return std::make_unique<ProgramRun>(BuiltProgram("cwright1"), options);
}

// Reads what the caller's end `master` receives into `received` until `text` is there,
// `seconds` pass, or `door` has ended. With `text` empty, reads for `seconds`.
bool ReceiveUntil(int master, std::string& received, std::string_view text, double seconds,
                  ProgramRun* door = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  for (bool ended = false; text.empty() || received.find(text) == std::string::npos;) {
    const double left = seconds - SecondsSince(start);
    if (left <= 0 || ended) return false;
    ended = door != nullptr && !door->Running();
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, ended ? 50 : std::min(static_cast<int>(left * 1000) + 1, 100)) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// How a door that could not have its device ends: error 68 in its report (naming `holder`)
// and in DOOR.ERR.
void ExpectInUse(ProgramRun& door, const HostNode& node, std::string_view holder) {
  EXPECT_EQ(door.Wait(), 6);
  const std::string& report = door.errorOutput();
  EXPECT_NE(report.find("Device unavailable (error 68)"), std::string::npos) << report;
  EXPECT_NE(report.find(holder), std::string::npos) << report;
  EXPECT_TRUE(ReadHostFile(node.root() + "/DOOR.ERR").starts_with(" ERROR 68 at line 0 on "));
}

class E2eDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(DeviceLock::kDirectory, W_OK | X_OK) != 0) {
      GTEST_SKIP() << DeviceLock::kDirectory << " is not writable here";
    }
    // A door killed on an earlier pseudo-terminal of this number (the crash suite kills
    // them) may have left its lock file: each test starts from none.
    std::error_code ignored;
    std::filesystem::remove(LockFileOf(device.slavePath()), ignored);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(LockFileOf(device.slavePath()), ignored);
  }
  Pty device;  // the test keeps its slave end open, as a serial device stays there
};

TEST_F(E2eDevices, ASecondDoorOnADeviceInUseIsError68AndTheFirstCarriesOn) {
  HostNode node;
  std::unique_ptr<ProgramRun> first = DoorOnDevice(node, device.slavePath());
  std::string received;
  ASSERT_TRUE(ReceiveUntil(device.master(), received, "  > ", 30, first.get()));
  const std::string lockFile = LockFileOf(device.slavePath());
  EXPECT_EQ(ReadHostFile(lockFile), HdbLock(first->pid()));

  // Another node whose drop file names the same device.
  HostNode other;
  ExpectInUse(*DoorOnDevice(other, device.slavePath()), other,
              "in use by process " + std::to_string(first->pid()));

  // The first caller saw nothing of it and plays on.
  const size_t before = received.size();
  ReceiveUntil(device.master(), received, "", 0.2);
  EXPECT_EQ(Printable(received.substr(before)), "");
  ASSERT_TRUE(first->Running());
  ASSERT_EQ(::write(device.master(), "R\r", 2), 2);
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_FALSE(HostFileExists(lockFile));  // the device is free again
  EXPECT_FALSE(TemporaryLockLeft(first->pid()));
}

// A door ended by SIGTERM or SIGINT gives its device back: the next door runs on it.
TEST_F(E2eDevices, ADoorEndedByASignalLeavesNoLockFileBehind) {
  HostNode node;
  for (const int signal : {SIGTERM, SIGINT}) {
    std::unique_ptr<ProgramRun> door = DoorOnDevice(node, device.slavePath());
    std::string received;
    ASSERT_TRUE(ReceiveUntil(device.master(), received, "  > ", 30, door.get()));
    ASSERT_TRUE(HostFileExists(LockFileOf(device.slavePath())));
    ::kill(door->pid(), signal);
    EXPECT_EQ(door->Wait(), 128 + signal);
    EXPECT_FALSE(HostFileExists(LockFileOf(device.slavePath())));
    EXPECT_FALSE(TemporaryLockLeft(door->pid()));
  }
  std::unique_ptr<ProgramRun> next = DoorOnDevice(node, device.slavePath());
  std::string received;
  ASSERT_TRUE(ReceiveUntil(device.master(), received, "  > ", 30, next.get()));
  ASSERT_EQ(::write(device.master(), "R\r", 2), 2);
  EXPECT_EQ(next->Wait(), 0);
}

// Whatever stands at the lock file's name, a door that holds the device's flock keeps every
// other door off it: here the lock file is not made yet.
TEST_F(E2eDevices, ADoorHoldingTheDeviceBeforeItsLockFileIsMadeStillKeepsItsOwn) {
  const int held = ::open(device.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  HostNode node;
  std::unique_ptr<ProgramRun> door = DoorOnDevice(node, device.slavePath());
  ExpectInUse(*door, node, "in use (locked by another program)");
  std::string received;
  ReceiveUntil(device.master(), received, "", 0.1);
  EXPECT_EQ(Printable(received), "");
  EXPECT_FALSE(HostFileExists(LockFileOf(device.slavePath())));
  ::close(held);
}

// A lock file that a door finds on its device, as crashes, other programs and reused process
// numbers leave them.
struct FoundLock {
  const char* what;
  bool stale;  // whether the door takes the device over
};

class E2eFoundLock : public E2eDevices, public ::testing::WithParamInterface<FoundLock> {};

TEST_P(E2eFoundLock, AStaleLockLetsTheDoorRunAndALiveOwnerKeepsTheDevice) {
  const std::string what = GetParam().what;
  const std::string lockFile = LockFileOf(device.slavePath());
  TempDir dir;
  LiveProcess owner;  // never opens the device: it may not have come to it yet
  if (what == "Empty") {
    WriteHostFile(lockFile, "");
  } else if (what == "NotANumber") {
    WriteHostFile(lockFile, "abc\n");
  } else if (what == "Zero") {
    WriteHostFile(lockFile, HdbLock(0));
  } else if (what == "Negative") {
    WriteHostFile(lockFile, "        -5\n");
  } else if (what == "OutOfRange") {
    WriteHostFile(lockFile, "99999999999\n");
  } else if (what == "SymbolicLink") {
    // To a lock that would keep the device: a link is never followed.
    WriteHostFile(dir / "elsewhere", HdbLock(owner.pid()));
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), lockFile.c_str()), 0);
  } else if (what == "Directory") {
    ASSERT_EQ(::mkdir(lockFile.c_str(), 0755), 0);
  } else if (what == "GoneProcess") {
    LiveProcess gone;
    WriteHostFile(lockFile, HdbLock(gone.pid()));
    gone.End();
  } else if (what == "ProcessStartedAfterTheLock") {
    // Its number was given out again after the lock's owner had gone.
    WriteHostFile(lockFile, HdbLock(owner.pid()));
    const timespec hourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, lockFile.c_str(), times, 0), 0);
  } else if (what == "ProcessStartedBeforeTheLock") {
    WriteHostFile(lockFile, HdbLock(owner.pid()));
  } else if (what == "ProcessStartedBeforeTheLockWithItsName") {
    WriteHostFile(lockFile, HdbLock(owner.pid()).substr(0, 10) + " minicom root\n");
  } else if (what == "BinaryFormOfALiveProcess") {
    WriteHostFile(lockFile, BinaryLock(owner.pid()));
  } else if (what == "BinaryFormOfAGoneProcess") {
    LiveProcess gone;
    WriteHostFile(lockFile, BinaryLock(gone.pid()));
    gone.End();
  } else if (what == "BinaryFormOfZero") {
    WriteHostFile(lockFile, BinaryLock(0));
  }
  const std::string planted = ReadHostFile(lockFile);

  HostNode node;
  std::unique_ptr<ProgramRun> door = DoorOnDevice(node, device.slavePath());
  std::string received;
  if (!GetParam().stale) {
    ExpectInUse(*door, node, "in use by process " + std::to_string(owner.pid()));
    ReceiveUntil(device.master(), received, "", 0.1);
    EXPECT_EQ(Printable(received), "");
    EXPECT_EQ(ReadHostFile(lockFile), planted);
    return;
  }
  ASSERT_TRUE(ReceiveUntil(device.master(), received, "  > ", 30, door.get()))
      << door->errorOutput();
  EXPECT_EQ(ReadHostFile(lockFile), HdbLock(door->pid()));
  ASSERT_EQ(::write(device.master(), "R\r", 2), 2);
  EXPECT_EQ(door->Wait(), 0);
  EXPECT_EQ(door->errorOutput(), "");
  EXPECT_FALSE(HostFileExists(lockFile));
  EXPECT_FALSE(TemporaryLockLeft(door->pid()));
  if (what == "SymbolicLink") {
    EXPECT_EQ(ReadHostFile(dir / "elsewhere"), HdbLock(owner.pid()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locks, E2eFoundLock,
    ::testing::Values(FoundLock{"Empty", true}, FoundLock{"NotANumber", true},
                      FoundLock{"Zero", true}, FoundLock{"Negative", true},
                      FoundLock{"OutOfRange", true}, FoundLock{"SymbolicLink", true},
                      FoundLock{"Directory", true}, FoundLock{"GoneProcess", true},
                      FoundLock{"ProcessStartedAfterTheLock", true},
                      FoundLock{"ProcessStartedBeforeTheLock", false},
                      FoundLock{"ProcessStartedBeforeTheLockWithItsName", false},
                      FoundLock{"BinaryFormOfALiveProcess", false},
                      FoundLock{"BinaryFormOfAGoneProcess", true},
                      FoundLock{"BinaryFormOfZero", true}),
    [](const ::testing::TestParamInfo<FoundLock>& test) { return std::string(test.param.what); });

// The indexes of the doors still running.
std::vector<size_t> RunningDoors(const std::vector<std::unique_ptr<ProgramRun>>& doors) {
  std::vector<size_t> running;
  for (size_t i = 0; i < doors.size(); ++i) {
    if (doors[i]->Running()) running.push_back(i);
  }
  return running;
}

// Four doors started together on one device, as root too: one runs, the others stop with
// error 68 and send nothing; round after round.
TEST_F(E2eDevices, OfFourDoorsRacingForOneDeviceExactlyOneRuns) {
  std::vector<std::unique_ptr<HostNode>> nodes;
  for (int i = 0; i < 4; ++i) nodes.push_back(std::make_unique<HostNode>());
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Pty line;
    std::vector<std::unique_ptr<ProgramRun>> doors;
    for (const auto& node : nodes) doors.push_back(DoorOnDevice(*node, line.slavePath()));
    std::string received;
    ASSERT_TRUE(ReceiveUntil(line.master(), received, "  > ", 30));
    // The others end at once; one waits at its menu.
    const auto start = std::chrono::steady_clock::now();
    std::vector<size_t> running = RunningDoors(doors);
    while (running.size() > 1 && SecondsSince(start) < 20) {
      ::usleep(20000);
      running = RunningDoors(doors);
    }
    ASSERT_EQ(running.size(), 1u);
    for (size_t i = 0; i < doors.size(); ++i) {
      if (i != running[0]) ExpectInUse(*doors[i], *nodes[i], "in use");
    }
    ReceiveUntil(line.master(), received, "", 0.2);
    size_t prompts = 0;
    for (size_t at = received.find("  > "); at != std::string::npos;
         at = received.find("  > ", at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, 1u) << Printable(received);
    EXPECT_EQ(received.find("Failure"), std::string::npos) << Printable(received);
    ASSERT_EQ(::write(line.master(), "R\r", 2), 2);
    EXPECT_EQ(doors[running[0]]->Wait(), 0);
    EXPECT_FALSE(HostFileExists(LockFileOf(line.slavePath())));
    for (const auto& door : doors) EXPECT_FALSE(TemporaryLockLeft(door->pid()));
  }
}

TEST(E2eHangUp, SighupAtASpellsQuestionIsCarrierLossWithNothingSaved) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  const std::map<std::string, std::string> before = node.Files();
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Play(ToTheCottage()));
  ASSERT_TRUE(visit.Answer("]: ", "S"));
  ASSERT_TRUE(visit.Await("]o. "));
  ::kill(visit.run().pid(), SIGHUP);
  EXPECT_EQ(visit.End(), 4);
  // LOGNOW.TXT has the visit's news; the player and the drop file are as the host left them.
  std::map<std::string, std::string> expected = before;
  expected["LORD/LOGNOW.TXT"] = NewsEntry("Sir Bob");
  EXPECT_EQ(node.Files(), expected);
  EXPECT_EQ(Printable(visit.Unread()), "");
}

}  // namespace
}  // namespace cw::test
