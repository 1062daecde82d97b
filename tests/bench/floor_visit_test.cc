// The floor of a saving visit does the work a real door visit does: replaying a door visit's
// recording on a node made the same way, it leaves the same record, news and drop file, and
// its caller receives the same bytes, each screen only after the answer before it and the
// closing clear only after the door's pause. Guarded, it takes the door's locks and flushes;
// bare, neither.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <sstream>

#include "tests/support/adventure_texts.h"
#include "tests/support/fault_injection.h"
#include "tests/support/floor_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

// A clock that stands still, so that the minutes shown cannot tick during the door's visit.
const std::string kFrozenClock = "2026-12-22 12:00:08";
const char* const kHostFiles[] = {"LORD/PLAYER.DAT", "LORD/LOGNOW.TXT", "LORD/INFO.3"};

// Node 3 of a host whose caller is the second of two players, with colour codes in the name;
// a drop file whose fourth line the rewrite corrects and which has two lines too many; news
// from earlier; text fields that the door's encoding changes when it writes the record back.
class FloorNode {
 public:
  FloorNode() {
    CreateHostFiles(dir_.path(),
                    {"--node", "3", "--record", "1", "--com", "1", "--player", "name=Ann",
                     "--player", "name=`2Sir `0Bob,level=4,charm=12,strength=40,gold=900",
                     "--drop-line", "4=Fairy yes", "--drop-line", "16=host line 16"});
    // The drop-line options write the lines they are given and empty ones between.
    std::string drop = ReadHostFile(dir_ / "LORD/INFO.3");
    WriteHostFile(dir_ / "LORD/LOGNOW.TXT", "an earlier visit\r\n");
    std::string players = ReadHostFile(dir_ / "LORD/PLAYER.DAT");
    players[236 + 82] = 25;  // the weapon's length byte past its 20 characters
    players[236 + 21] = 2;   // a carried text of two characters, followed by others
    players.replace(236 + 24, 10, "xxxxxxxxxx");
    WriteHostFile(dir_ / "LORD/PLAYER.DAT", players);
    before_ = Files();
  }
  DoorStart Start() const {
    DoorStart start(dir_.path(), 3);
    return start;
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* name : kHostFiles) files[name] = ReadHostFile(dir_ / name);
    files["temporary file left"] = HostFileExists(dir_ / "LORD/INFO$$$$.3") ? "yes" : "no";
    return files;
  }
  const std::map<std::string, std::string>& before() const { return before_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::map<std::string, std::string> before_;
};

struct DoorVisitDone {
  std::string received;
  std::map<std::string, std::string> files;
  VisitRecording recording;
};

// A real door visit on a node as FloorNode makes it, recorded.
DoorVisitDone RealDoorVisit() {
  FloorNode node;
  DoorStart start = node.Start();
  start.faketime = kFrozenClock;
  const std::unique_ptr<ScriptedCaller> caller = StartVisit(VisitProgram::kDoor, start);
  const bool played = DriveCallers({caller.get()}, 20);
  const int status = WaitForDoors({caller.get()}, 10)[0];
  if (!played || status != 0) {
    ADD_FAILURE() << "the door's visit ended with " << status << ": "
                  << caller->run().errorOutput();
  }
  DoorVisitDone visit{caller->Received(), node.Files(), {}};
  visit.recording = RecordVisit(visit.received, SavingVisit(Encounter::kDeclined));
  return visit;
}

// A recording of screens that hold the prompts of the saving visit's script and the values
// that a recording takes from them, for the tests that need no real door.
VisitRecording ScriptedScreens() {
  const CallerScript script = SavingVisit(Encounter::kDeclined);
  std::string received = "strength increased to 77\r\nYour choice, Bob [" + ansi::kGrey + "21";
  for (size_t i = 0; i < script.size(); ++i) {
    received += "\r\nscreen " + std::to_string(i + 1) + " " + script[i].prompt;
  }
  // The return to the host's closing clear, which the floor sends after the door's pause.
  received += " \r\n\f\r\n";
  return RecordVisit(received, script);
}

class FloorVisitTest : public ::testing::TestWithParam<VisitProgram> {
 protected:
  std::unique_ptr<ScriptedCaller> StartFloor(const DoorStart& start,
                                             const VisitRecording& recording) {
    recording_ = recording;
    WriteRecording(recording_, recordings_ / "visit");
    return StartVisit(GetParam(), start, &recording_, recordings_ / "visit");
  }
  FloorNode node_;
  TempDir recordings_;
  VisitRecording recording_;
};

TEST_P(FloorVisitTest, LeavesTheFilesAndSendsTheBytesOfTheDoorsVisit) {
  const DoorVisitDone door = RealDoorVisit();
  // The door changed each file: the comparison below shows work done, not work skipped.
  for (const char* name : kHostFiles) EXPECT_NE(door.files.at(name), node_.before().at(name));
  EXPECT_EQ(door.recording.screens.size(), 13u);

  const std::unique_ptr<ScriptedCaller> caller = StartFloor(node_.Start(), door.recording);
  ASSERT_TRUE(DriveCallers({caller.get()}, 10));
  // The caller has seen the way back to the host; its closing clear comes after the door's
  // 2-second pause, not at once.
  EXPECT_FALSE(caller->run().WaitForLine(door.received, 1.0));
  ASSERT_EQ(WaitForDoors({caller.get()}, 10)[0], 0) << caller->run().errorOutput();
  EXPECT_TRUE(caller->Done());
  EXPECT_EQ(caller->Received(), door.received);
  EXPECT_EQ(node_.Files(), door.files);
}

TEST_P(FloorVisitTest, SendsEachScreenOnlyAfterTheAnswerAndStopsWhenTheCallerHangsUp) {
  const VisitRecording recording = ScriptedScreens();
  const std::unique_ptr<ScriptedCaller> caller = StartFloor(node_.Start(), recording);
  ProgramRun& run = caller->run();
  ASSERT_TRUE(run.WaitForLine(recording.screens[0]));
  // Nothing more comes while the caller does not answer.
  EXPECT_FALSE(
      run.WaitForLine(recording.screens[1].substr(0, 8), 0.3, recording.screens[0].size()));
  EXPECT_EQ(run.lineOutput(), recording.screens[0]);
  run.SendLine("E\r");
  ASSERT_TRUE(run.WaitForLine(recording.screens[0] + recording.screens[1]));
  run.HangUp();
  EXPECT_EQ(run.Wait(10), 4);
  // It hung up before the cottage: nothing was written.
  EXPECT_EQ(node_.Files(), node_.before());
}

// A door started on the node while the floor's caller is at the first prompt stops as a second
// door would (status 7) against the guarded floor; the bare floor holds nothing.
TEST_P(FloorVisitTest, HoldsTheNodeAgainstADoorOnlyWhenGuarded) {
  const VisitRecording recording = ScriptedScreens();
  const std::unique_ptr<ScriptedCaller> floor = StartFloor(node_.Start(), recording);
  ASSERT_TRUE(floor->run().WaitForLine(recording.screens[0]));
  const std::unique_ptr<ScriptedCaller> door = StartVisit(VisitProgram::kDoor, node_.Start());
  if (GetParam() == VisitProgram::kGuardedFloor) {
    EXPECT_EQ(door->run().Wait(10), 7);
    EXPECT_NE(door->run().errorOutput().find("node 3 is in use"), std::string::npos)
        << door->run().errorOutput();
  } else {
    EXPECT_TRUE(door->run().WaitForLine("  > ")) << door->run().errorOutput();
  }
  // Both callers hang up, so that each program removes its line's lock file as it ends.
  for (ScriptedCaller* caller : {door.get(), floor.get()}) {
    caller->run().HangUp();
    caller->run().Wait(10);
  }
}

// The calls that lock or flush, counted from a trace of strace: those that succeeded.
std::map<std::string, int> LocksAndFlushes(const std::string& traceFile) {
  std::map<std::string, int> counts;
  std::istringstream trace(ReadHostFile(traceFile));
  for (std::string line; std::getline(trace, line);) {
    if (line.find(") = 0") == std::string::npos && !line.ends_with("= 0")) continue;
    // "PID name(arguments) = result", the process number padded.
    const size_t name = line.find_first_not_of(" 0123456789");
    const std::string call = line.substr(name, line.find('(') - name);
    if (call == "fcntl" && line.find("F_OFD_SETLK") != std::string::npos) {
      ++counts[line.find("F_UNLCK") != std::string::npos ? "unlock" : "lock"];
    } else if (call == "ioctl" && line.find("TIOCEXCL") != std::string::npos) {
      ++counts["TIOCEXCL"];
    } else if (call != "fcntl" && call != "ioctl") {
      ++counts[call];
    }
  }
  return counts;
}

TEST_P(FloorVisitTest, LocksAndFlushesAsTheDoorDoesOnlyWhenGuarded) {
  if (StraceProgram().empty()) GTEST_SKIP() << "strace is not installed";
  DoorStart start = node_.Start();
  TraceOptions trace;
  trace.traceFile = recordings_ / "trace";
  trace.calls = {"fcntl", "flock", "ioctl", "fsync", "fdatasync", "link"};
  start.trace = trace;
  // The visit makes the news file.
  ASSERT_EQ(::unlink((node_.dir() / "LORD/LOGNOW.TXT").c_str()), 0);
  const std::unique_ptr<ScriptedCaller> caller = StartFloor(start, ScriptedScreens());
  ASSERT_TRUE(DriveCallers({caller.get()}, 10));
  ASSERT_EQ(WaitForDoors({caller.get()}, 10)[0], 0) << caller->run().errorOutput();
  std::map<std::string, int> expected;
  if (GetParam() == VisitProgram::kGuardedFloor) {
    // The node and the player; the news file and the drop file while they change, the news
    // given back before its flush; the news entry, the record, the temporary file, the
    // directory after the rename and after making the news file. The line: flock, TIOCEXCL,
    // and its UUCP lock file where the lock directory may be written.
    expected = {{"lock", 4},  {"unlock", 2}, {"fdatasync", 2},
                {"fsync", 3}, {"flock", 1},  {"TIOCEXCL", 1}};
    if (::access("/var/lock", W_OK) == 0) expected["link"] = 1;
  }
  EXPECT_EQ(LocksAndFlushes(trace.traceFile), expected);
  // The visit was saved all the same.
  for (const char* name : kHostFiles) EXPECT_NE(node_.Files().at(name), node_.before().at(name));
  EXPECT_EQ(node_.Files().at("LORD/LOGNOW.TXT"), NewsEntry("Sir Bob"));
}

INSTANTIATE_TEST_SUITE_P(Modes, FloorVisitTest,
                         ::testing::Values(VisitProgram::kGuardedFloor, VisitProgram::kBareFloor),
                         [](const ::testing::TestParamInfo<VisitProgram>& param) {
                           return param.param == VisitProgram::kGuardedFloor ? "Guarded" : "Bare";
                         });

}  // namespace
}  // namespace cw::test
