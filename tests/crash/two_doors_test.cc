// Two doors for one node, or for one player on two nodes, started together: one plays and
// saves, the other stops at start-up (status 7, a report naming the node or the player,
// nothing sent to its caller, nothing written).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "door/hostdata/player_record.h"
#include "tests/support/adventure_texts.h"
#include "tests/support/fault_injection.h"
#include "tests/support/saving_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(root).string()] = ReadHostFile(entry.path().string());
  }
  return files;
}

struct TwoDoorsCase {
  const char* name;
  int secondNode;  // 1: the same node; 2: node 2, whose drop file names the same player
  bool together;   // started at once, or the second once the first shows its menu
  // What the refusal must name: the node, or the player by name or by record.
  std::vector<std::string> names;
};

void PrintTo(const TwoDoorsCase& c, std::ostream* out) {
  *out << c.name;
}

class TwoDoors : public ::testing::TestWithParam<TwoDoorsCase> {};

TEST_P(TwoDoors, TheSecondIsRefusedAtStartUpAndTheFirstSaves) {
  const TwoDoorsCase& c = GetParam();
  TempDir dir;
  CreateHostFiles(dir.path(), {"--com", "1", "--player", "name=Only Caller,charm=10", "--player",
                               "name=Bystander"});
  CreateHostFiles(dir.path(), {"--node", "2", "--com", "1", "--no-players"});
  const std::map<std::string, std::string> before = Files(dir.path());
  const PlayerRecord player = DecodePlayerRecord(
      std::string_view(before.at("LORD/PLAYER.DAT")).substr(0, kPlayerRecordLength));

  std::unique_ptr<ScriptedCaller> doors[2];
  doors[0] = StartSavingVisit(DoorStart(dir.path()));
  if (!c.together) {
    doors[0]->HoldAt(1);
    ASSERT_TRUE(DriveCallers({doors[0].get()}, 10));
    ASSERT_TRUE(doors[0]->Held()) << "the first door did not show its menu";
  }
  doors[1] = StartSavingVisit(DoorStart(dir.path(), c.secondNode));
  // Whichever came second is refused at start-up; the other plays on.
  ScriptedCaller* callers[2] = {doors[0].get(), doors[1].get()};
  if (!c.together) callers[0]->Release();
  DriveCallers({callers[0], callers[1]}, 30);
  const int status0 = callers[0]->run().Wait(30);
  const int status1 = callers[1]->run().Wait(30);
  if (status0 != 7 && status1 != 7) {
    const std::string record = ReadHostFile(dir / "LORD/PLAYER.DAT").substr(0, kPlayerRecordLength);
    const int16_t saved = DecodePlayerRecord(record).strength;
    FAIL() << "neither door was refused at start-up (statuses " << status0 << " and " << status1
           << "): two callers played " << c.names.front() << " at once; the record holds strength "
           << saved << ", the callers were shown "
           << ShownStrength(callers[0]->Received()).value_or(-1) << " and "
           << ShownStrength(callers[1]->Received()).value_or(-1);
  }
  const bool firstRefused = status0 == 7 && (c.together || status1 != 7);
  ScriptedCaller& refused = firstRefused ? *callers[0] : *callers[1];
  ScriptedCaller& played = firstRefused ? *callers[1] : *callers[0];
  EXPECT_EQ(firstRefused ? status0 : status1, 7);
  EXPECT_TRUE(refused.Received().empty())
      << "the refused door sent its caller " << refused.Received().size() << " bytes";
  const std::string& report = refused.run().errorOutput();
  bool named = false;
  for (const std::string& name : c.names) named = named || report.find(name) != std::string::npos;
  EXPECT_TRUE(named) << "the refusal names neither " << c.names.front() << " nor " << c.names.back()
                     << ": " << report;
  ASSERT_EQ(firstRefused ? status1 : status0, 0) << played.run().errorOutput();

  // Only the visit that played changed anything: its record, its drop file, its news entry.
  const std::optional<int> strength = ShownStrength(played.Received());
  ASSERT_TRUE(strength) << played.Received();
  std::map<std::string, std::string> after = Files(dir.path());
  PlayerRecord expected = player;
  expected.strength = static_cast<int16_t>(*strength);
  expected.charm = static_cast<int16_t>(player.charm - 2);
  EXPECT_TRUE(DecodePlayerRecord(
                  std::string_view(after["LORD/PLAYER.DAT"]).substr(0, kPlayerRecordLength)) ==
              expected)
      << "the record does not hold the visit that played";
  EXPECT_EQ(after["LORD/LOGNOW.TXT"], NewsEntry("Only Caller"));
  const std::string playedDrop =
      &played == callers[0] || c.secondNode == 1 ? "LORD/INFO.1" : "LORD/INFO.2";
  for (const auto& [name, content] : before) {
    if (name != "LORD/PLAYER.DAT" && name != playedDrop) {
      EXPECT_EQ(after[name], content) << name << " was changed";
    }
  }
  after.erase("LORD/LOGNOW.TXT");
  for (const auto& [name, content] : after)
    EXPECT_TRUE(before.count(name)) << name << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, TwoDoors,
    ::testing::Values(
        TwoDoorsCase{"OneNodeTogether", 1, true, {"node 1"}},
        TwoDoorsCase{"OneNodeWhileTheFirstPlays", 1, false, {"node 1"}},
        TwoDoorsCase{"OnePlayerOnTwoNodesTogether", 2, true, {"Only Caller", "record 1"}},
        TwoDoorsCase{
            "OnePlayerOnTwoNodesWhileTheFirstPlays", 2, false, {"Only Caller", "record 1"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Whether a watch can reach the door on `node`: something listens at its socket.
bool Watchable(const std::string& root, int node) {
  const std::string path = root + "/LORD/CWRIGHT.W/W" + std::to_string(node);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const bool reached =
      fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return reached;
}

// Whether another process holds node `node`'s span of the host directory's lock file.
bool NodeHeld(const std::string& root, int node) {
  const int fd = ::open((root + "/LORD/CWRIGHT.LCK").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = node;
  probe.l_len = 1;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// A door that starts on a node the moment the door before it gives the node up, while that
// one is still on its way out (held by a delay before it takes down its watch), plays with a
// watch of its own to the end: the node's socket is the holder's alone.
TEST(TwoDoorsInTurn, ADoorStartedTheMomentTheNodeIsFreeKeepsItsWatch) {
  if (StraceProgram().empty()) GTEST_SKIP() << "strace is not installed";
  TempDir dir, traces;
  CreateHostFiles(dir.path(), {"--com", "1", "--player", "name=Only Caller,charm=10"});
  DoorStart first(dir.path());
  first.trace =
      TraceOptions{traces / "trace", {}, {"unlinkat"}, Fault{"unlinkat", 1, "delay_enter=4s"}, {}};
  std::unique_ptr<ScriptedCaller> ending = StartSavingVisit(first);
  ASSERT_TRUE(DriveCallers({ending.get()}, 30)) << ending->run().errorOutput();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (NodeHeld(dir.path(), 1) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(NodeHeld(dir.path(), 1)) << "the first door never gave the node up";

  std::unique_ptr<ScriptedCaller> next = StartSavingVisit(DoorStart(dir.path()));
  next->HoldAt(0);
  DriveCallers({next.get()}, 10);
  ASSERT_TRUE(next->Held()) << "the second door did not show its menu: "
                            << next->run().errorOutput();
  EXPECT_EQ(ending->run().Wait(30), 0) << ending->run().errorOutput();
  EXPECT_TRUE(Watchable(dir.path(), 1))
      << "the door that ended took down the watch of the door that now plays on its node";
  next->Release();
  DriveCallers({next.get()}, 30);
  EXPECT_EQ(next->run().Wait(30), 0) << next->run().errorOutput();
}

}  // namespace
}  // namespace cw::test
