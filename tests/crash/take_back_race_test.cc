// A write that fails while another program writes the same file: the door takes back its
// own bytes only, never what another writer added meanwhile. strace holds the door at the
// failing call long enough for the other writer to come in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "door/hostdata/player_record.h"
#include "tests/support/adventure_texts.h"
#include "tests/support/saving_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

const std::string kEarlierNews = "an earlier visit\r\n";
const std::string kHostNews = "`2The host's own news line.\r\n";
// The door is held this long at the failing call.
const std::string kHold = "delay_enter=2s";

// An append as the host makes it: one write at the end, without Charmwright's lock.
void HostAppend(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Waits until `path` holds `size` bytes; whether it came to that within `seconds`.
bool WaitForSize(const std::string& path, size_t size, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (ReadHostFile(path).size() != size) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct Node {
  Node() {
    CreateHostFiles(dir.path(), {"--com", "1", "--player", "name=First Caller,charm=10", "--player",
                                 "name=Second Caller,charm=10"});
    CreateHostFiles(dir.path(), {"--node", "2", "--record", "1", "--com", "1", "--no-players"});
    WriteHostFile(news(), kEarlierNews);
  }
  std::string news() const { return dir / "LORD/LOGNOW.TXT"; }
  std::string players() const { return dir / "LORD/PLAYER.DAT"; }
  // Node 1's door, its flush or its write on `file` failing with ENOSPC after the hold.
  std::unique_ptr<ScriptedCaller> FailingDoor(const std::string& file, const std::string& calls) {
    TraceOptions trace;
    trace.traceFile = traces / "trace";
    trace.paths = {file};
    trace.calls = {"fsync", "fdatasync", "write", "pwrite64", "pwritev", "writev"};
    trace.fault = Fault{calls, 1, kHold + ":error=ENOSPC"};
    DoorStart start(dir.path());
    start.trace = trace;
    return StartSavingVisit(start);
  }
  TempDir dir, traces;
};

TEST(TakeBackRace, AFailedNewsAppendLeavesTheHostsLineAppendedMeanwhile) {
  Node node;
  auto door = node.FailingDoor(node.news(), "fsync,fdatasync");
  // The door's entry is written; the host appends while the door waits for its flush.
  DriveCallers({door.get()}, 1);
  ASSERT_TRUE(WaitForSize(node.news(), kEarlierNews.size() + NewsEntry("First Caller").size(), 20))
      << "the door did not append its news entry: " << door->Received();
  HostAppend(node.news(), kHostNews);
  DriveCallers({door.get()}, 20);
  EXPECT_NE(door->run().Wait(20), 0) << "a failed flush of the news must fail the visit";
  // The door's own entry may stay, since it is no longer at the end; the host's line must.
  EXPECT_EQ(ReadHostFile(node.news()), kEarlierNews + NewsEntry("First Caller") + kHostNews)
      << "the door's take-back erased the host's line";
}

TEST(TakeBackRace, AFailedNewsAppendLeavesASecondDoorsEntry) {
  Node node;
  auto first = node.FailingDoor(node.news(), "fsync,fdatasync");
  DriveCallers({first.get()}, 1);
  ASSERT_TRUE(WaitForSize(node.news(), kEarlierNews.size() + NewsEntry("First Caller").size(), 20))
      << first->Received();
  // Node 2 comes to the cottage while node 1 waits for its flush.
  auto second = StartSavingVisit(DoorStart(node.dir.path(), 2));
  ASSERT_TRUE(DriveCallers({first.get(), second.get()}, 30));
  EXPECT_NE(first->run().Wait(20), 0);
  EXPECT_EQ(second->run().Wait(20), 0) << second->run().errorOutput();
  // Node 2 appended either during node 1's wait (so node 1's entry stays, not at the end) or
  // after node 1 took its entry back.
  const std::string news = ReadHostFile(node.news());
  const std::string entries = NewsEntry("First Caller") + NewsEntry("Second Caller");
  EXPECT_TRUE(news == kEarlierNews + entries || news == kEarlierNews + NewsEntry("Second Caller"))
      << "node 2's entry did not survive node 1's take-back: \"" << news << "\"";
}

// The host appends a player while the door's record save fails, at the write or at its
// flush.
class RecordTakeBackRace : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordTakeBackRace, AFailedRecordSaveLeavesThePlayerTheHostAppended) {
  Node node;
  const std::string before = ReadHostFile(node.players());
  auto door = node.FailingDoor(node.players(), GetParam());
  door->HoldAt(SavingStep(door->script()));
  ASSERT_TRUE(DriveCallers({door.get()}, 20)) << door->Received();
  door->Release();
  DriveCallers({door.get()}, 1);
  // The door comes to the failing call within moments and is held there for two seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PlayerRecord added;
  added.name = "Newcomer" + std::string(12, ' ');
  added.level = 1;
  const std::string newcomer = EncodePlayerRecord(added);
  HostAppend(node.players(), newcomer);
  EXPECT_NE(door->run().Wait(20), 0) << "a failed record save must fail the visit";

  const std::string after = ReadHostFile(node.players());
  ASSERT_EQ(after.size(), before.size() + newcomer.size())
      << "the door's take-back changed the length of PLAYER.DAT: the host's player is gone";
  EXPECT_EQ(after.substr(before.size()), newcomer);
  // The other caller's record is as it was; the door's own is old or the one it wrote.
  EXPECT_EQ(after.substr(kPlayerRecordLength, kPlayerRecordLength),
            before.substr(kPlayerRecordLength, kPlayerRecordLength));
  const PlayerRecord old = DecodePlayerRecord(before.substr(0, kPlayerRecordLength));
  const PlayerRecord now = DecodePlayerRecord(after.substr(0, kPlayerRecordLength));
  EXPECT_TRUE(now == old || now.strength == ShownStrength(door->Received()))
      << "record 1 is neither old nor the door's: strength " << now.strength;
}

INSTANTIATE_TEST_SUITE_P(FailingCall, RecordTakeBackRace,
                         ::testing::Values("pwrite64,write,pwritev,writev", "fsync,fdatasync"),
                         [](const auto& row) {
                           return std::string(row.param.starts_with("fsync") ? "Flush" : "Write");
                         });

}  // namespace
}  // namespace cw::test
