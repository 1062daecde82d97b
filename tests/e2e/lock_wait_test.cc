// The real door waiting for another Charmwright program's lock: the wait ends at once when
// the caller hangs up, and within its real-time bound whatever a test tool does to the clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/posix_file_system.h"
#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point begun) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
}

// Another program in the middle of changing the file `name` of `dir` (a host path ending in
// "/"), stuck there until the test ends.
LockAttempt StuckChanging(PosixFileSystem& files, const std::string& dir, const char* name) {
  LockAttempt held = files.HoldLock(dir, FileSpan(name));
  EXPECT_EQ(held.state, LockState::kHeld);
  return held;
}

TEST(E2eLockWaits, AHangUpWhileTheNewsWaitsForALockIsCarrierLossAtOnce) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  const std::map<std::string, std::string> before = node.Files();
  PosixFileSystem files;
  const LockAttempt stuck = StuckChanging(files, node.Host(""), "LOGNOW.TXT");
  // On a frozen clock: only the real-time bound could end the wait.
  DoorVisit visit(node, {CallerLine::kCom1, kEvenSecond});
  ASSERT_TRUE(visit.Play(ToTheCottage()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the news waits
  const auto hungUp = std::chrono::steady_clock::now();
  ::kill(visit.run().pid(), SIGHUP);
  EXPECT_EQ(visit.End(), 4);
  EXPECT_LT(SecondsSince(hungUp), 3);
  EXPECT_EQ(visit.run().errorOutput(), "");  // carrier loss reports nothing
  EXPECT_EQ(node.Files(), before);           // nothing saved, no news, no DOOR.ERR
}

TEST(E2eLockWaits, AWaitEndsWithinItsRealBoundOnAFrozenClockAndSoonerOnAFastOne) {
  // The error trap's append to DOOR.ERR waits for the lock of a program stuck in its own.
  const struct {
    const char* clock;
    double least;
    double most;
  } cases[] = {
      {"2026-12-22 12:00:08", 9.5, 14},        // frozen: the ten real seconds
      {"@2026-12-22 12:00:08 x10", 0.5, 4.5},  // ten times faster: a second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
    ASSERT_EQ(::mkdir(node.Host("LOGNOW.TXT").c_str(), 0755), 0);  // the news cannot be written
    PosixFileSystem files;
    const LockAttempt stuck = StuckChanging(files, node.root() + "/", "DOOR.ERR");
    DoorVisit visit(node, {CallerLine::kCom1, c.clock});
    CallerScript walk = ToTheCottage();
    walk.back().typed = false;  // the last forest screen's Enter is typed below, timed
    ASSERT_TRUE(visit.Play(walk));
    const auto begun = std::chrono::steady_clock::now();
    visit.Type("\r");
    EXPECT_EQ(visit.End(30), 6);
    const double waited = SecondsSince(begun);
    EXPECT_GE(waited, c.least);
    EXPECT_LE(waited, c.most);
    EXPECT_NE(visit.run().errorOutput().find("; could not be logged in DOOR.ERR: \"DOOR.ERR\" (" +
                                             node.root() +
                                             "/DOOR.ERR): Path/File access error (error 75): "
                                             "another program kept the file locked for 10 "
                                             "seconds"),
              std::string::npos)
        << visit.run().errorOutput();
    EXPECT_FALSE(HostFileExists(node.root() + "/DOOR.ERR"));
  }
}

}  // namespace
}  // namespace cw::test
