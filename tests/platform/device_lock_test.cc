#include "platform/posix/device_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/lock_files.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

using test::HdbLock;
using test::LiveProcess;
using test::TemporaryLockLeft;

// A device name of this test process alone, so that parallel runs never meet.
class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(DeviceLock::kDirectory, W_OK | X_OK) != 0) {
      GTEST_SKIP() << DeviceLock::kDirectory << " is not writable here";
    }
    device_ = "/dev/cwtest" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    lockFile_ = test::LockFileOf(device_);
  }
  void TearDown() override {
    if (!lockFile_.empty()) ::unlink(lockFile_.c_str());
  }
  std::string device_;
  std::string lockFile_;
};

TEST(DeviceLockName, IsThePathBelowDevWithSlashesAsUnderscores) {
  EXPECT_EQ(DeviceLock::LockNameFor("/dev/ttyS0"), "LCK..ttyS0");
  EXPECT_EQ(DeviceLock::LockNameFor("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(DeviceLock::LockNameFor("/srv/ports/modem"), "LCK..srv_ports_modem");
}

// The device's own path is the same whether its open descriptor or its path alone is asked:
// through an absolute link, a relative one, a chain of both, a "..", or no link at all.
TEST(DeviceLockName, TheDevicesOwnPathIsFoundThroughItsLinksFromItsDescriptorOrItsPath) {
  test::TempDir dir;
  test::WriteHostFile(dir / "dev/ttyX9", "");
  // The temporary directory may itself lie behind a link.
  const std::string device = std::filesystem::canonical(dir.path()).string() + "/dev/ttyX9";
  ASSERT_EQ(::symlink(device.c_str(), (dir / "port").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "by-id").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../port", (dir / "by-id/usb-modem").c_str()), 0);
  ASSERT_EQ(::symlink("../dev/ttyX9", (dir / "by-id/direct").c_str()), 0);
  for (const std::string& name : {dir / "dev/ttyX9", dir / "port", dir / "by-id/usb-modem",
                                  dir / "by-id/direct", dir / "by-id/../dev/ttyX9"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DeviceLock::DevicePath(-1, name), device);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(DeviceLock::DevicePath(fd, name), device);
    ::close(fd);
  }
  // A path that leads nowhere is its own.
  EXPECT_EQ(DeviceLock::DevicePath(-1, dir / "none"), dir / "none");
}

TEST_F(DeviceLockTest, HoldsTheDeviceInTheHdbFormatAndGivesItBack) {
  {
    DeviceLock lock;
    const mode_t umask = ::umask(077);  // readable for all whatever the umask
    EXPECT_EQ(lock.Acquire(device_), "");
    ::umask(umask);
    EXPECT_EQ(lock.path(), lockFile_);
    EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(::getpid()));
    struct stat st;
    ASSERT_EQ(::lstat(lockFile_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_FALSE(TemporaryLockLeft(::getpid()));

    DeviceLock second;
    const std::string busy = second.Acquire(device_);
    EXPECT_EQ(busy,
              "in use by process " + std::to_string(::getpid()) + " (lock file " + lockFile_ + ")");
    EXPECT_EQ(second.path(), "");
  }
  EXPECT_FALSE(test::HostFileExists(lockFile_));
  DeviceLock again;
  EXPECT_EQ(again.Acquire(device_), "");
}

// Without /proc the lock file is still written whole before it has its name, readable for all,
// under a temporary name that goes again, and a device's own path is found from its path.
TEST_F(DeviceLockTest, WithoutProcTheLockIsStillMadeWholeAndLeavesNothingBehind) {
  test::TempDir dir;
  test::WriteHostFile(dir / "ttyX9", "");
  ASSERT_EQ(::symlink((dir / "ttyX9").c_str(), (dir / "port").c_str()), 0);
  const std::string real = std::filesystem::canonical(dir / "ttyX9").string();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      ::_exit(77);
    }
    int failed = 0;
    {
      DeviceLock lock;
      ::umask(077);
      if (!lock.Acquire(device_).empty()) failed |= 1;
      if (test::ReadHostFile(lockFile_) != HdbLock(::getpid())) failed |= 2;
      struct stat st;
      if (::lstat(lockFile_.c_str(), &st) != 0 || (st.st_mode & 07777) != 0644) failed |= 4;
      if (TemporaryLockLeft(::getpid())) failed |= 8;
    }
    if (test::HostFileExists(lockFile_)) failed |= 16;
    const int fd = ::open((dir / "port").c_str(), O_RDONLY | O_CLOEXEC);
    if (DeviceLock::DevicePath(fd, dir / "port") != real) failed |= 32;
    ::_exit(failed);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "/proc cannot be hidden here (needs root)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

// What a lock file says of a live process: it is the owner when it started before the lock
// was written, whether it has opened the device or not, and not when it started after (its
// number was given out again). Looking alone never removes a lock.
TEST_F(DeviceLockTest, ALiveProcessOwnsTheLockOnlyWhenItStartedBeforeTheLockWasWritten) {
  for (const bool startedAfter : {false, true}) {
    SCOPED_TRACE(startedAfter ? "started after" : "started before");
    LiveProcess owner;
    test::WriteHostFile(lockFile_, HdbLock(owner.pid()));
    if (startedAfter) {
      const timespec hourAgo{::time(nullptr) - 3600, 0};
      const timespec times[2] = {hourAgo, hourAgo};
      ASSERT_EQ(::utimensat(AT_FDCWD, lockFile_.c_str(), times, 0), 0);
    }
    const std::string inUse =
        "in use by process " + std::to_string(owner.pid()) + " (lock file " + lockFile_ + ")";
    EXPECT_EQ(DeviceLock::InUseBy(device_), startedAfter ? "" : inUse);
    EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(owner.pid()));
    DeviceLock lock;
    EXPECT_EQ(lock.Acquire(device_), startedAfter ? "" : inUse);
    EXPECT_EQ(lock.warning(), "");
    EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(startedAfter ? ::getpid() : owner.pid()));
    EXPECT_FALSE(TemporaryLockLeft(::getpid()));
    lock.Release();
    ::unlink(lockFile_.c_str());
  }
}

// A child made by fork() is another process: it leaves the lock its parent holds where it is,
// and a lock it takes itself holds its own number.
TEST_F(DeviceLockTest, AForkedChildIsNotTheOwnerOfItsParentsLock) {
  DeviceLock lock;
  ASSERT_EQ(lock.Acquire(device_), "");
  const std::string childDevice = device_ + "_child";
  const std::string childLock = test::LockFileOf(childDevice);
  const pid_t child = ::fork();
  if (child == 0) {
    lock.Release();
    DeviceLock own;
    const bool taken = own.Acquire(childDevice).empty();
    const bool written = test::ReadHostFile(childLock) == HdbLock(::getpid());
    own.Release();
    ::_exit(taken && written ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(test::ReadHostFile(lockFile_), HdbLock(::getpid()));
  EXPECT_FALSE(test::HostFileExists(childLock));
  ::unlink(childLock.c_str());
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
