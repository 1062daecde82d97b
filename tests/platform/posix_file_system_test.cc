/*
 * Runs PosixFileSystem on a real temporary directory that stands for drive C, handing it DOS paths
 * and checking the outcome with plain host calls. The fixture makes the directory and sets the
 * variable before each test. The tests cover matching names without regard to case, the numbers
 * and reasons that failures carry, replacing a file through a temporary one, links and pipes at
 * expected names, and locks on spans of a lock file. Where a link must not be followed, a file
 * with known content and mode shows afterwards whether anything was written through it.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/file_replacement.h"
#include "platform/runtime_error.h"
#include "tests/platform/failure_of.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

using test::FailureOf;

using test::ReadHostFile;
using test::TempDir;
using test::WriteHostFile;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CHARMWRIGHT_DRIVE_C", dir.path().c_str(), 1);
    ::mkdir((dir / "lord").c_str(), 0755);
    ::mkdir((dir / "outside").c_str(), 0755);
    // The directory named outside still lies under the one that stands for drive C: it is outside
    // lord, not outside the board. A test that needs a file beyond the board makes a second
    // TempDir.
    WriteHostFile(dir / "outside/secret", "the sysop's own file\n");
    ::chmod((dir / "outside/secret").c_str(), 0600);
  }
  void TearDown() override { ::unsetenv("CHARMWRIGHT_DRIVE_C"); }

  struct stat Stat(const std::string& path) {
    // lstat reports a link itself and not what it names, so a check with S_ISREG can tell a
    // replaced file from a link left in place.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  // The file outside the host tree is as it was, content and permissions.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadHostFile(dir / "outside/secret"), "the sysop's own file\n");
    EXPECT_EQ(Stat(dir / "outside/secret").st_mode & 07777, 0600u);
  }

  TempDir dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, MatchesExistingNamesWithoutRegardToCase) {
  WriteHostFile(dir / "lord/player.dat", "record");
  EXPECT_EQ(fs.ReadFile("C:\\LORD\\PLAYER.DAT"), "record");
  EXPECT_EQ(fs.HostPath("C:\\LORD\\PLAYER.DAT"), dir / "lord/player.dat");
  EXPECT_EQ(fs.HostPath("C:\\LORD\\NEW.TXT"), dir / "lord/NEW.TXT");
}

TEST_F(PosixFileSystemTest, InADirectoryAlreadyFoundANameInAnotherCaseIsStillFoundForEveryUse) {
  // A name is first tried as written; a miss there must still find the file in another case,
  // for every way of opening it, and a new file must still be made under the name as written.
  ::mkdir((dir / "LORD").c_str(), 0755);
  // SetUp made lord and the line above made LORD, so both exist; the exact spelling wins, and only
  // LORD holds these files.
  WriteHostFile(dir / "LORD/INFO.1", "drop");
  WriteHostFile(dir / "LORD/lognow.txt", "news\n");
  WriteHostFile(dir / "LORD/player.dat", "record");
  ASSERT_EQ(fs.ReadFile("C:\\LORD\\INFO.1"), "drop");  // the directory is known from here on

  fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "entry\n");
  EXPECT_EQ(ReadHostFile(dir / "LORD/lognow.txt"), "news\nentry\n");
  EXPECT_EQ(::access((dir / "LORD/LOGNOW.TXT").c_str(), F_OK), -1);
  EXPECT_EQ(fs.OpenRandom("C:\\LORD\\PLAYER.DAT")->ReadAt(0, 6), "record");
  // Lord matches neither directory as written. LORD sorts before lord, since capitals come first
  // in byte order, so it is the one taken, here and for the lock file.
  EXPECT_EQ(fs.ReadFile("C:\\Lord\\Player.Dat"), "record");
  fs.AppendFile("C:\\LORD\\NEW.TXT", "first\n");
  EXPECT_EQ(ReadHostFile(dir / "LORD/NEW.TXT"), "first\n");
  EXPECT_EQ(fs.LockFilePath("C:\\LORD\\"), dir / "LORD/CWRIGHT.LCK");
  EXPECT_EQ(fs.LockFilePath("C:\\Lord\\"), dir / "LORD/CWRIGHT.LCK");
}

TEST_F(PosixFileSystemTest, AmongOtherSpellingsTheFirstInSortedOrderIsTakenWhateverTheListing) {
  // The directory lists its names in an order of its own (a hash order on ext4); the choice
  // must not depend on it.
  for (const char* name : {"info.1", "iNFO.1", "InFo.1", "INfo.1", "INFO.1", "inFO.1"}) {
    WriteHostFile(dir / (std::string("lord/") + name), name);
  }
  // Info.1 itself does not exist. In byte order the six run INFO.1, INfo.1, InFo.1, iNFO.1,
  // inFO.1, info.1, and as each file holds its own name, the content tells which was opened.
  EXPECT_EQ(fs.ReadFile("C:\\LORD\\Info.1"), "INFO.1");
}

TEST_F(PosixFileSystemTest, MissingFilesAndDirectoriesHaveTheirNumbers) {
  auto number = [&](const char* path) {
    try {
      fs.ReadFile(path);
    } catch (const RuntimeError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(number("C:\\LORD\\INFO.1"), 53);
  EXPECT_EQ(number("C:\\NOPE\\INFO.1"), 76);
  // Linux allows at most 255 bytes in a name, so 300 letters can never name a file and get a
  // number other than that of a missing one.
  EXPECT_EQ(number(("C:\\LORD\\" + std::string(300, 'A')).c_str()), 64);
}

TEST_F(PosixFileSystemTest, ReplaceFileSwapsTheContentAndKeepsThePermissions) {
  WriteHostFile(dir / "lord/3rdmenu.txt", "old\r\n");
  ::chmod((dir / "lord/3rdmenu.txt").c_str(), 0640);
  fs.ReplaceFile("C:\\LORD\\3RDMENU.TXT", "new\r\n");
  EXPECT_EQ(ReadHostFile(dir / "lord/3rdmenu.txt"), "new\r\n");
  EXPECT_FALSE(test::HostFileExists(dir / "lord/3rdmenu.txt.$$$"));
  struct stat st;
  ASSERT_EQ(::stat((dir / "lord/3rdmenu.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PosixFileSystemTest, AppendCreatesAndRandomAccessWritesInPlace) {
  ::mkdir((dir / "lord").c_str(), 0755);
  fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "a\r\n");
  fs.AppendFile("C:\\lord\\lognow.txt", "b\r\n");
  EXPECT_EQ(ReadHostFile(dir / "lord/LOGNOW.TXT"), "a\r\nb\r\n");
  auto file = fs.OpenRandom("C:\\LORD\\PLAYER.DAT");
  EXPECT_EQ(file->Length(), 0);
  // Two bytes written at offset 4 of an empty file make it 6 long. A read of 10 from there returns
  // just the 2 that remain, and the skipped bytes 0 to 3 read as zeros.
  file->WriteAt(4, "xy");
  EXPECT_EQ(file->Length(), 6);
  EXPECT_EQ(file->ReadAt(4, 10), "xy");
  EXPECT_EQ(file->ReadAt(0, 4), std::string(4, '\0'));
}

TEST_F(PosixFileSystemTest, FailuresCarryTheLinuxPathAndTheSystemsReason) {
  const RuntimeError missing = FailureOf([&] { fs.ReadFile("C:\\LORD\\INFO.1"); });
  EXPECT_EQ(missing.subject(), "C:\\LORD\\INFO.1");
  EXPECT_EQ(missing.hostPath(), dir / "lord/INFO.1");
  EXPECT_EQ(missing.reason(), "No such file or directory");
  const RuntimeError noDirectory = FailureOf([&] { fs.AppendFile("C:\\NOPE\\LOGNOW.TXT", "x"); });
  EXPECT_EQ(noDirectory.number(), 76);
  EXPECT_EQ(noDirectory.hostPath(), dir / "NOPE");
  // A path relative to the current directory is reported from the root.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(fs.HostPath("DOOR.ERR"), std::string(cwd) + "/DOOR.ERR");
}

TEST_F(PosixFileSystemTest, ALinkPlantedAtATemporaryNameIsRemovedNeverFollowed) {
  WriteHostFile(dir / "lord/INFO.1", "old\r\n");
  ::chmod((dir / "lord/INFO.1").c_str(), 0640);
  // The link stands at the very temporary name that BeginReplace is given. Opened as it is, it
  // would send the new text into secret; renamed as it is, it would leave INFO.1 a link, which the
  // S_ISREG check rules out.
  ASSERT_EQ(::symlink((dir / "outside/secret").c_str(), (dir / "lord/INFO$$$$.1").c_str()), 0);
  {
    const std::unique_ptr<Replacement> replacement =
        fs.BeginReplace("C:\\LORD\\INFO.1", "C:\\LORD\\INFO$$$$.1");
    replacement->Write("new\r\n");
    replacement->Commit();
  }
  ExpectOutsideUntouched();
  EXPECT_EQ(ReadHostFile(dir / "lord/INFO.1"), "new\r\n");
  EXPECT_TRUE(S_ISREG(Stat(dir / "lord/INFO.1").st_mode));
  EXPECT_EQ(Stat(dir / "lord/INFO.1").st_mode & 07777, 0640u);
  EXPECT_FALSE(test::HostFileExists(dir / "lord/INFO$$$$.1"));
  // A link that names nothing is removed as well.
  ASSERT_EQ(::symlink((dir / "outside/none").c_str(), (dir / "lord/INFO.1.$$$").c_str()), 0);
  // ReplaceFile picks its own temporary name, the host name with .$$$ added. Creating a file
  // through the dangling link there would make outside/none.
  fs.ReplaceFile("C:\\LORD\\INFO.1", "newer\r\n");
  EXPECT_FALSE(test::HostFileExists(dir / "outside/none"));
  EXPECT_EQ(ReadHostFile(dir / "lord/INFO.1"), "newer\r\n");
}

TEST_F(PosixFileSystemTest, AHostFileThatIsALinkIsReplacedByAFileAndWhatItNamedStays) {
  ASSERT_EQ(::symlink((dir / "outside/secret").c_str(), (dir / "lord/3RDMENU.TXT").c_str()), 0);
  fs.ReplaceFile("C:\\LORD\\3RDMENU.TXT", "menu\r\n");
  ExpectOutsideUntouched();
  EXPECT_TRUE(S_ISREG(Stat(dir / "lord/3RDMENU.TXT").st_mode));
  EXPECT_EQ(ReadHostFile(dir / "lord/3RDMENU.TXT"), "menu\r\n");
  // It takes the permissions of the file the link named.
  EXPECT_EQ(Stat(dir / "lord/3RDMENU.TXT").st_mode & 07777, 0600u);
}

TEST_F(PosixFileSystemTest, NothingIsCreatedThroughALinkThatNamesNoFile) {
  for (const char* name : {"lord/LOGNOW.TXT", "lord/PLAYER.DAT"}) {
    ASSERT_EQ(::symlink((dir / "outside/made").c_str(), (dir / name).c_str()), 0);
  }
  const RuntimeError append = FailureOf([&] { fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "news"); });
  EXPECT_EQ(append.number(), 53);
  EXPECT_EQ(append.reason(), "a symbolic link stands there that names no file");
  EXPECT_EQ(FailureOf([&] { fs.OpenRandom("C:\\LORD\\PLAYER.DAT"); }).number(), 53);
  EXPECT_FALSE(test::HostFileExists(dir / "outside/made"));
}

TEST_F(PosixFileSystemTest, AppendsAndRecordsGoThroughALinkOnlyToADeviceOrAFileOfTheBoard) {
  // Where the drive variables point is the board: a link to a file there is the sysop's
  // choice (one news file for two host directories), a link to /dev/null keeps no log. A
  // link to a file anywhere else is refused before a byte is written, whoever made it.
  TempDir elsewhere;
  WriteHostFile(elsewhere / "secret", "not the board's\n");
  WriteHostFile(dir / "lord/PLAYER.DAT", std::string(236, 'p'));
  // In the last case the first link leads to a name inside the board and only the second leads
  // out, so the end of the chain has to be judged, not the first step. The refusal names that end,
  // elsewhere/secret, in both refused cases.
  const struct {
    const char* what;
    std::string target;
    bool followed;
  } cases[] = {
      {"a file of the board", dir / "outside/secret", true},
      {"a device", "/dev/null", true},
      {"a file outside the board", elsewhere / "secret", false},
      {"a link on to a file outside", dir / "outside/onward", false},
  };
  ASSERT_EQ(::symlink((elsewhere / "secret").c_str(), (dir / "outside/onward").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((dir / "lord/LOGNOW.TXT").c_str());
    // symlink fails where a name exists, so the link of the case before is removed first; in the
    // first round there is none and the failed unlink does not matter.
    ASSERT_EQ(::symlink(c.target.c_str(), (dir / "lord/LOGNOW.TXT").c_str()), 0);
    if (c.followed) {
      fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "news\n");
    } else {
      const RuntimeError e = FailureOf([&] { fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "news\n"); });
      EXPECT_EQ(e.number(), 70);
      EXPECT_EQ(e.reason(), "a symbolic link stands there that leads outside the board, to " +
                                (elsewhere / "secret"));
    }
  }
  EXPECT_EQ(ReadHostFile(dir / "outside/secret"), "the sysop's own file\nnews\n");
  EXPECT_EQ(ReadHostFile(elsewhere / "secret"), "not the board's\n");

  // The same for a record written in place.
  ASSERT_EQ(::rename((dir / "lord/PLAYER.DAT").c_str(), (elsewhere / "PLAYER.DAT").c_str()), 0);
  // The rename above works only within one file system, so both temporary directories have to be
  // on the same one.
  ASSERT_EQ(::symlink((elsewhere / "PLAYER.DAT").c_str(), (dir / "lord/PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(FailureOf([&] { fs.OpenRandom("C:\\LORD\\PLAYER.DAT"); }).number(), 70);
  EXPECT_EQ(ReadHostFile(elsewhere / "PLAYER.DAT"), std::string(236, 'p'));
}

TEST_F(PosixFileSystemTest, ANamedPipeAtAHostFileNameFailsAtOnce) {
  ASSERT_EQ(::mkfifo((dir / "lord/INFO.1").c_str(), 0644), 0);
  // A plain open of a pipe for reading blocks until a writer comes, and none ever does here, so a
  // missing check would hang the test.
  const RuntimeError e = FailureOf([&] { fs.ReadFile("C:\\LORD\\INFO.1"); });
  EXPECT_EQ(e.number(), 75);
  EXPECT_EQ(e.reason(), "not a regular file");
  EXPECT_THROW(fs.ReplaceFile("C:\\LORD\\INFO.1", "x"), RuntimeError);
}

TEST_F(PosixFileSystemTest, AsRootAReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  WriteHostFile(dir / "lord/3RDPARTY.DAT", "list\r\n");
  ASSERT_EQ(::chown((dir / "lord/3RDPARTY.DAT").c_str(), 1234, 4321), 0);
  fs.ReplaceFile("C:\\LORD\\3RDPARTY.DAT", "new list\r\n");
  EXPECT_EQ(Stat(dir / "lord/3RDPARTY.DAT").st_uid, 1234u);
  EXPECT_EQ(Stat(dir / "lord/3RDPARTY.DAT").st_gid, 4321u);
}

TEST_F(PosixFileSystemTest, SpansOfTheLockFileClashBetweenItsOpenFilesEvenInOneProcess) {
  WriteHostFile(dir / "lord/PLAYER.DAT", std::string(3 * 236, 'p'));
  const LockAttempt node = fs.HoldLock("C:\\LORD\\", NodeSpan(1));
  ASSERT_EQ(node.state, LockState::kHeld);
  // Classic fcntl locks belong to the process: this second attempt would succeed, and closing any
  // descriptor of the lock file would drop them all. The test asks for locks that belong to one
  // open of the file.
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kBusy);
  const LockAttempt player = fs.HoldLock("C:\\LORD\\", RecordSpan(2));
  ASSERT_EQ(player.state, LockState::kHeld);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(2)).state, LockState::kBusy);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(1)).state, LockState::kHeld);
  // Reading and writing records, and changing the node's files, drops no lock.
  fs.OpenRandom("C:\\LORD\\PLAYER.DAT")->WriteAt(236, std::string(236, 'w'));
  fs.ReplaceFile("C:\\LORD\\IGM1.DAT", "new cfg");
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(2)).state, LockState::kBusy);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kBusy);
  // Only the programs' user may open the lock file.
  EXPECT_EQ(Stat(dir / "lord/CWRIGHT.LCK").st_mode & 07777, 0600u);
}

TEST_F(PosixFileSystemTest, ALinkAtTheLockFilesNameIsNeverFollowed) {
  ASSERT_EQ(::symlink((dir / "outside/secret").c_str(), (dir / "lord/CWRIGHT.LCK").c_str()), 0);
  // Following the link would make the sysop's file the lock file, so its content and mode are
  // checked after the refusal.
  const RuntimeError e = FailureOf([&] { fs.HoldLock("C:\\LORD\\", NodeSpan(1)); });
  EXPECT_EQ(e.number(), 70);
  EXPECT_EQ(e.reason(), "a symbolic link stands at the lock file's name");
  ExpectOutsideUntouched();
}

TEST_F(PosixFileSystemTest, AnAppendWaitsForAnotherProcessesLockWithoutPolling) {
  WriteHostFile(dir / "lord/LOGNOW.TXT", "");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another door in the middle of its append: it holds the lock for 0.3 seconds.
    PosixFileSystem other;
    // The byte is sent after the lock attempt, so the parent starts its clock while the lock is
    // held. _exit ends the child without the fixture's destructor, which would delete the
    // temporary directory under the parent; the kernel drops the lock when the process ends.
    const LockAttempt held = other.HoldLock("C:\\LORD\\", FileSpan("LOGNOW.TXT"));
    (void)!::write(ready[1], "x", 1);
    ::usleep(300000);
    ::_exit(held.state == LockState::kHeld ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "after\r\n");
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The limit lies below the child's 0.3 seconds because part of that time may pass before the
  // parent starts its clock.
  EXPECT_GE(waited, 0.2);
  EXPECT_EQ(ReadHostFile(dir / "lord/LOGNOW.TXT"), "after\r\n");
  ::close(ready[0]);
  ::close(ready[1]);

  // A lock that is never released ends the wait after its time.
  const LockAttempt stuck = fs.HoldLock("C:\\LORD\\", FileSpan("LOGNOW.TXT"));
  // Shortens the wait, since the lock held by this same process will not be released while the
  // append waits for it.
  fs.SetLockWait(0.2);
  const RuntimeError e = FailureOf([&] { fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "never\r\n"); });
  EXPECT_EQ(e.reason(), "another program kept the file locked for 0.2 seconds");
  EXPECT_EQ(ReadHostFile(dir / "lord/LOGNOW.TXT"), "after\r\n");
}

}  // namespace
}  // namespace cw
