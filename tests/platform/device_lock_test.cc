#include "platform/posix/device_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

// A device name of this test process alone, so that parallel runs never meet.
class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(DeviceLock::kDirectory, W_OK | X_OK) != 0) {
      GTEST_SKIP() << DeviceLock::kDirectory << " is not writable here";
    }
    device_ = "/dev/cwtest" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    lockFile_ = std::string(DeviceLock::kDirectory) + "/" + DeviceLock::LockNameFor(device_);
  }
  void TearDown() override {
    if (!lockFile_.empty()) ::unlink(lockFile_.c_str());
  }
  std::string device_;
  std::string lockFile_;
};

// A lock file's content for `pid`: ten characters and a line feed.
std::string HdbLock(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// The process number of a process that has ended.
pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(DeviceLockName, IsThePathBelowDevWithSlashesAsUnderscores) {
  EXPECT_EQ(DeviceLock::LockNameFor("/dev/ttyS0"), "LCK..ttyS0");
  EXPECT_EQ(DeviceLock::LockNameFor("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(DeviceLock::LockNameFor("/srv/ports/modem"), "LCK..srv_ports_modem");
}

TEST_F(DeviceLockTest, HoldsTheDeviceInTheHdbFormatAndGivesItBack) {
  {
    DeviceLock lock;
    EXPECT_EQ(lock.Acquire(device_), "");
    EXPECT_EQ(lock.path(), lockFile_);
    EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(::getpid()));

    DeviceLock second;
    const std::string busy = second.Acquire(device_);
    EXPECT_NE(busy.find("in use by process " + std::to_string(::getpid())), std::string::npos)
        << busy;
    EXPECT_EQ(second.path(), "");
  }
  EXPECT_FALSE(test::HostFileExists(lockFile_));
  DeviceLock again;
  EXPECT_EQ(again.Acquire(device_), "");
}

TEST_F(DeviceLockTest, AStaleLockIsTakenOver) {
  test::WriteHostFile(lockFile_, HdbLock(GonePid()));
  DeviceLock lock;
  EXPECT_EQ(lock.Acquire(device_), "");
  EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(::getpid()));
}

// Process numbers come round again: a lock left by a door that was killed may name a
// process that lives but has nothing to do with the device.
TEST_F(DeviceLockTest, ALockOfARunningProcessCountsOnlyWhileItHasTheDeviceOpen) {
  for (const bool holdsDevice : {false, true}) {
    test::Pty pty;
    lockFile_ =
        std::string(DeviceLock::kDirectory) + "/" + DeviceLock::LockNameFor(pty.slavePath());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t owner = ::fork();
    if (owner == 0) {
      ::close(pty.master());
      if (!holdsDevice) ::close(pty.slave());
      ::close(ready[0]);
      ::close(ready[1]);  // tells the test that the descriptors are as they should be
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 0);
    ::close(ready[0]);
    test::WriteHostFile(lockFile_, HdbLock(owner));

    DeviceLock lock;
    const std::string busy = lock.Acquire(pty.slavePath());
    ::kill(owner, SIGKILL);
    int status;
    ::waitpid(owner, &status, 0);
    if (holdsDevice) {
      EXPECT_NE(busy.find("in use by process " + std::to_string(owner)), std::string::npos) << busy;
    } else {
      EXPECT_EQ(busy, "");
      EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(::getpid()));
    }
    lock.Release();
    ::unlink(lockFile_.c_str());
  }
}

TEST_F(DeviceLockTest, ALockThatNamesNoProcessOrIsALinkIsNeverTakenOver) {
  for (const bool link : {false, true}) {
    ::unlink(lockFile_.c_str());
    if (link) {
      ASSERT_EQ(::symlink("/etc/passwd", lockFile_.c_str()), 0);
    } else {
      test::WriteHostFile(lockFile_, "");  // being written by its owner right now
    }
    DeviceLock lock;
    EXPECT_NE(lock.Acquire(device_), "") << (link ? "link" : "empty");
    EXPECT_EQ(lock.path(), "");
  }
  EXPECT_NE(test::ReadHostFile("/etc/passwd"), "");
}

TEST_F(DeviceLockTest, ALockReplacedByAnotherProgramIsNotRemoved) {
  DeviceLock lock;
  ASSERT_EQ(lock.Acquire(device_), "");
  ::unlink(lockFile_.c_str());
  test::WriteHostFile(lockFile_, HdbLock(1));
  lock.Release();
  EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(1));
}

}  // namespace
}  // namespace cw
