// The file layer's rules, on the file tree in memory: appends that take back only their own
// bytes, replacements that never leave a file torn or a temporary file behind, records
// written in place, locks. Other programs act through the tree's callbacks, in the middle of
// an operation.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/file_replacement.h"
#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"
#include "tests/platform/failure_of.h"

namespace cw {
namespace {

using test::FailureOf;

using Op = MemoryFileSystem::Op;

constexpr char kNews[] = "/c/LORD/LOGNOW.TXT";
constexpr char kNewsDos[] = "C:\\LORD\\LOGNOW.TXT";
constexpr char kMenu[] = "/c/LORD/3RDMENU.TXT";
constexpr char kMenuDos[] = "C:\\LORD\\3RDMENU.TXT";
constexpr char kMenuTemporary[] = "/c/LORD/3RDMENU.TXT.$$$";
constexpr char kLock[] = "/c/LORD/CWRIGHT.LCK";
constexpr char kEntry[] = "node 1's entry\r\n";
constexpr char kOther[] = "node 2's entry\r\n";

// A host directory where doors have run: its lock file is there.
void MakeBoard(MemoryFileSystem& files) {
  files.SetDrive('C', "/c");
  files.MakeDirectory("/c/LORD");
  files.PutFile(kLock, "");
  files.SetMode(kLock, 0600);
}

// Another Charmwright program in the middle of changing the file `name` of C:\LORD\.
LockAttempt ChangedByAnother(FileSystem& files, std::string_view name) {
  return files.HoldLock("C:\\LORD\\", FileSpan(name));
}

class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() { MakeBoard(fs); }
  MemoryFileSystem fs;
};

TEST_F(FileSystemTest, AnAppendIsOneWriteUnderTheFilesSpanOfTheLockFile) {
  // The lock is given back once the entry is whole in the file, before its flush, so that
  // another node's append need not wait for this one's disk write. The file itself is never
  // locked: anyone who may read it could hold such a lock.
  fs.PutFile(kNews, "old\r\n");
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), std::string("old\r\n") + kEntry);
  EXPECT_EQ(fs.log(),
            (std::vector<std::string>{"open /c/LORD/CWRIGHT.LCK", "lock /c/LORD/CWRIGHT.LCK",
                                      "append /c/LORD/LOGNOW.TXT", "write /c/LORD/LOGNOW.TXT",
                                      "unlock /c/LORD/CWRIGHT.LCK", "sync /c/LORD/LOGNOW.TXT"}));
  EXPECT_EQ(fs.openFileCount(), fs.openLockFileCount());  // the lock file stays open
}

TEST_F(FileSystemTest, AFirstAppendNamesAFileThatAlreadyHoldsTheEntryOnTheDisk) {
  // No moment shows the name with less than the whole entry, so a crash leaves either no
  // file or the file with its entry.
  fs.OnNext(Op::kLink, kNews, [&] { EXPECT_FALSE(fs.HasFile(kNews)); });
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), kEntry);
  EXPECT_EQ(fs.Mode(kNews), 0644u);
  const std::vector<std::string>& log = fs.log();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
            (std::vector<std::string>{"record write /c/LORD/#2 at 0", "sync /c/LORD/#2",
                                      "link /c/LORD/#2 -> /c/LORD/LOGNOW.TXT",
                                      "sync directory /c/LORD", "unlock /c/LORD/CWRIGHT.LCK"}));
  EXPECT_EQ(fs.openFileCount(), fs.openLockFileCount());  // the lock file stays open
}

TEST_F(FileSystemTest, WithoutUnnamedFilesAFirstAppendCreatesTheFileExclusively) {
  const struct {
    Op op;
    const char* path;
    int err;
  } cases[] = {
      {Op::kCreateUnnamed, "/c/LORD", EOPNOTSUPP},  // a file system without them
      {Op::kCreateUnnamed, "/c/LORD", EISDIR},      // a kernel without them
      {Op::kCreateUnnamed, "/c/LORD", EINVAL},
      {Op::kLink, kNews, EPERM},  // a file system without second names
      {Op::kLink, kNews, EOPNOTSUPP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.err));
    MemoryFileSystem files;
    MakeBoard(files);
    files.FailNext(c.op, c.path, c.err);
    files.AppendFile(kNewsDos, kEntry);
    EXPECT_EQ(files.GetFile(kNews), kEntry);
    const std::vector<std::string>& log = files.log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
              (std::vector<std::string>{"create /c/LORD/LOGNOW.TXT", "write /c/LORD/LOGNOW.TXT",
                                        "unlock /c/LORD/CWRIGHT.LCK", "sync /c/LORD/LOGNOW.TXT",
                                        "sync directory /c/LORD"}));
    EXPECT_EQ(files.openFileCount(), files.openLockFileCount());
  }
}

TEST_F(FileSystemTest, AFileAnotherProgramCreatedMeanwhileGetsTheEntryAppended) {
  // Another program created the file while this append wrote its own, still unnamed: the
  // entry goes to the end of that one, and the unnamed file goes away.
  fs.OnNext(Op::kLink, kNews, [&] { fs.PutFile(kNews, kOther); });
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), std::string(kOther) + kEntry);
  EXPECT_EQ(fs.FileNames("/c/LORD"), (std::vector<std::string>{"CWRIGHT.LCK", "LOGNOW.TXT"}));
  EXPECT_EQ(fs.openFileCount(), fs.openLockFileCount());  // the lock file stays open
}

TEST_F(FileSystemTest, AFailedAppendTakesBackItsOwnBytesAndAFileItMadeLeavesNone) {
  const struct {
    const char* what;
    bool existing;
    std::function<void(MemoryFileSystem&)> inject;
    int number;
  } cases[] = {
      {"write fails", true, [](MemoryFileSystem& m) { m.FailNext(Op::kWrite, kNews, EIO); }, 75},
      {"disk fills part-way", true, [](MemoryFileSystem& m) { m.SetCapacity(10); }, 61},
      {"flush fails", true, [](MemoryFileSystem& m) { m.FailNext(Op::kSync, kNews, EIO); }, 75},
      {"new file's creation fails", false,
       [](MemoryFileSystem& m) { m.FailNext(Op::kCreateUnnamed, "/c/LORD", ENOSPC); }, 61},
      {"first write fails", false,
       [](MemoryFileSystem& m) { m.FailNext(Op::kRecordWrite, "", ENOSPC); }, 61},
      {"disk fills part-way into a new file", false, [](MemoryFileSystem& m) { m.SetCapacity(5); },
       61},
      {"first flush fails", false, [](MemoryFileSystem& m) { m.FailNext(Op::kSync, "", EIO); }, 75},
      {"naming the new file fails", false,
       [](MemoryFileSystem& m) { m.FailNext(Op::kLink, kNews, EIO); }, 75},
      {"new name's flush fails", false,
       [](MemoryFileSystem& m) { m.FailNext(Op::kDirectorySync, "/c/LORD", EIO); }, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    MakeBoard(files);
    if (c.existing) files.PutFile(kNews, "old\r\n");
    c.inject(files);
    const RuntimeError e = FailureOf([&] { files.AppendFile(kNewsDos, kEntry); });
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.subject(), kNewsDos);
    EXPECT_EQ(e.hostPath(), kNews);
    EXPECT_FALSE(e.reason().empty());
    if (c.existing) {
      EXPECT_EQ(files.GetFile(kNews), "old\r\n");
    } else {
      EXPECT_EQ(files.FileNames("/c/LORD"), std::vector<std::string>{"CWRIGHT.LCK"});
    }
    EXPECT_EQ(files.openFileCount(), files.openLockFileCount());
  }
}

TEST_F(FileSystemTest, AFailedAppendKeepsWhatAnotherProgramAppendedMeanwhile) {
  // Another program (the host, which takes no lock) appends while this append's last flush
  // fails: its entry was reported written and must stay, and with it this one, which cannot
  // be cut out from under it. Both for a file that was there (its flush) and for one this
  // append created (the flush of its new name).
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "existing file" : "new file");
    MemoryFileSystem files;
    MakeBoard(files);
    if (existing) files.PutFile(kNews, "old\r\n");
    const Op last = existing ? Op::kSync : Op::kDirectorySync;
    const std::string at = existing ? kNews : "/c/LORD";
    files.OnNext(last, at, [&] { files.AppendToFile(kNews, kOther); });
    files.FailNext(last, at, EIO);
    EXPECT_THROW(files.AppendFile(kNewsDos, kEntry), RuntimeError);
    EXPECT_EQ(files.GetFile(kNews), std::string(existing ? "old\r\n" : "") + kEntry + kOther);
  }
}

TEST_F(FileSystemTest, AFailedFlushTakesItsEntryBackOnlyUnderTheLockAgain) {
  // The flush runs after the lock was given back: the look at the file's end and the
  // take-back are made under it again. When another Charmwright program holds it then (its
  // own append in progress), the entry stays: it is whole, and cutting it could cut the
  // other's.
  for (const bool othersHoldTheLock : {false, true}) {
    SCOPED_TRACE(othersHoldTheLock ? "lock held by another" : "lock free");
    MemoryFileSystem files;
    MakeBoard(files);
    files.PutFile(kNews, "old\r\n");
    files.SetLockWait(0.01);
    LockAttempt other;
    files.OnNext(Op::kSync, kNews, [&] {
      if (othersHoldTheLock) other = ChangedByAnother(files, "LOGNOW.TXT");
    });
    files.FailNext(Op::kSync, kNews, EIO);
    EXPECT_THROW(files.AppendFile(kNewsDos, kEntry), RuntimeError);
    const std::vector<std::string>& log = files.log();
    if (othersHoldTheLock) {
      EXPECT_EQ(files.GetFile(kNews), std::string("old\r\n") + kEntry);
    } else {
      EXPECT_EQ(files.GetFile(kNews), "old\r\n");
      const auto sync = std::find(log.begin(), log.end(), "failed sync /c/LORD/LOGNOW.TXT");
      ASSERT_NE(sync, log.end());
      EXPECT_NE(std::find(sync, log.end(), "lock /c/LORD/CWRIGHT.LCK"), log.end());
    }
  }
}

TEST_F(FileSystemTest, AnAppendWaitsForAnotherProgramsLockAndFailsClearlyAfterTheWait) {
  fs.PutFile(kNews, "old\r\n");
  const LockAttempt other = ChangedByAnother(fs, "LOGNOW.TXT");  // another door's, stuck
  ASSERT_EQ(other.state, LockState::kHeld);
  const RuntimeError e = FailureOf([&] { fs.AppendFile(kNewsDos, kEntry); });
  EXPECT_EQ(e.number(), kPathFileAccessError);
  EXPECT_EQ(e.reason(), "another program kept the file locked for 10 seconds");
  EXPECT_EQ(fs.GetFile(kNews), "old\r\n");
}

TEST_F(FileSystemTest, EveryLetterCaseOfAFileNameLocksTheSameSpan) {
  // One program opens the news file under the name as written, another found it under the
  // letter case it has on the disk: they wait for each other all the same.
  fs.PutFile("/c/LORD/lognow.txt", "old\r\n");
  const LockAttempt other = ChangedByAnother(fs, "LOGNOW.TXT");
  ASSERT_EQ(other.state, LockState::kHeld);
  const RuntimeError e = FailureOf([&] { fs.AppendFile(kNewsDos, kEntry); });
  EXPECT_EQ(e.reason(), "another program kept the file locked for 10 seconds");
  EXPECT_EQ(fs.GetFile("/c/LORD/lognow.txt"), "old\r\n");
}

TEST_F(FileSystemTest, AnAppendWithoutLocksOnTheFileSystemStillAppends) {
  // The first append creates the file (locking it before it has its name), the others
  // append to it.
  for (const int err : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    fs.FailNext(Op::kLock, "", err);
    fs.AppendFile(kNewsDos, "x");
  }
  EXPECT_EQ(fs.GetFile(kNews), "xxx");
  fs.FailNext(Op::kLock, kLock, EIO);
  EXPECT_EQ(FailureOf([&] { fs.AppendFile(kNewsDos, "y"); }).number(), kPathFileAccessError);
  EXPECT_EQ(fs.GetFile(kNews), "xxx");
  fs.RemoveHostFile(kNews);
  fs.FailNext(Op::kLock, "", EIO);
  EXPECT_EQ(FailureOf([&] { fs.AppendFile(kNewsDos, "y"); }).number(), kPathFileAccessError);
  EXPECT_FALSE(fs.HasFile(kNews));
}

TEST_F(FileSystemTest, AnAppendGoesToTheFileThatStandsThereOnceItHasTheLock) {
  // While this append waited for the lock, another program replaced the file: the entry goes
  // into the new file, not into the old one that no name shows any more.
  fs.PutFile(kNews, "old\r\n");
  fs.OnNext(Op::kLock, kLock, [&] { fs.PutFile(kNews, "replaced\r\n"); });
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), std::string("replaced\r\n") + kEntry);
}

TEST_F(FileSystemTest, AReplacementFailingAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* step;
    Op op;
    const char* at;  // where the step fails
    const char* path;
    const char* subject;
  } cases[] = {
      {"open", Op::kRead, kMenu, kMenu, kMenuDos},
      {"lock", Op::kLock, kLock, kMenu, kMenuDos},
      {"temporary made", Op::kCreate, kMenuTemporary, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"written", Op::kWrite, kMenuTemporary, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"permissions", Op::kChmod, kMenuTemporary, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"flushed", Op::kSync, kMenuTemporary, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"closed", Op::kClose, kMenuTemporary, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"renamed", Op::kRename, kMenu, kMenu, kMenuDos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    MemoryFileSystem files;
    MakeBoard(files);
    files.PutFile(kMenu, "old\r\n");
    files.FailNext(c.op, c.at, EIO);
    const RuntimeError e = FailureOf([&] { files.ReplaceFile(kMenuDos, "new\r\n"); });
    EXPECT_EQ(e.number(), kPathFileAccessError);
    EXPECT_EQ(e.subject(), c.subject);
    EXPECT_EQ(e.hostPath(), c.path);
    EXPECT_EQ(e.reason(), "Input/output error");
    EXPECT_EQ(files.GetFile(kMenu), "old\r\n");
    EXPECT_EQ(files.FileNames("/c/LORD"), (std::vector<std::string>{"3RDMENU.TXT", "CWRIGHT.LCK"}));
    EXPECT_EQ(files.openFileCount(), files.openLockFileCount());
  }
}

TEST_F(FileSystemTest, AFailedDirectoryFlushAfterTheRenameIsAFailureThatSaysTheFileWasReplaced) {
  fs.PutFile(kMenu, "old\r\n");
  fs.FailNext(Op::kDirectorySync, "/c/LORD", EIO);
  const RuntimeError e = FailureOf([&] { fs.ReplaceFile(kMenuDos, "new\r\n"); });
  EXPECT_EQ(e.number(), kPathFileAccessError);
  EXPECT_EQ(e.reason(),
            "the file was replaced but the change may not be on the disk: Input/output error");
  EXPECT_EQ(fs.GetFile(kMenu), "new\r\n");
}

TEST_F(FileSystemTest, WhateverStandsAtTheTemporaryNameIsRemovedNotWrittenInto) {
  fs.PutFile(kMenu, "old\r\n");
  fs.PutFile(kMenuTemporary, "left by a crash, or planted");
  fs.SetMode(kMenuTemporary, 0666);
  fs.ReplaceFile(kMenuDos, "new\r\n");
  EXPECT_EQ(fs.GetFile(kMenu), "new\r\n");
  EXPECT_FALSE(fs.HasFile(kMenuTemporary));
  const std::vector<std::string>& log = fs.log();
  const auto removed = std::find(log.begin(), log.end(), "remove /c/LORD/3RDMENU.TXT.$$$");
  const auto created = std::find(log.begin(), log.end(), "create /c/LORD/3RDMENU.TXT.$$$");
  ASSERT_NE(removed, log.end());
  EXPECT_LT(removed, created);
}

TEST_F(FileSystemTest, TheNewFileGetsThePermissionsAndAsRootTheOwnerOfTheOldOne) {
  fs.PutFile(kMenu, "old\r\n");
  fs.SetMode(kMenu, 0640);
  fs.SetOwner(kMenu, 500, 501);
  fs.ReplaceFile(kMenuDos, "new\r\n");
  EXPECT_EQ(fs.Mode(kMenu), 0640u);
  EXPECT_EQ(fs.Owner(kMenu), std::make_pair(1000u, 1000u));  // no one but root hands files over

  fs.SetRoot(true);
  fs.SetOwner(kMenu, 500, 501);
  fs.ReplaceFile(kMenuDos, "newer\r\n");
  EXPECT_EQ(fs.Mode(kMenu), 0640u);
  EXPECT_EQ(fs.Owner(kMenu), std::make_pair(500u, 501u));

  // A file that was not there gets the usual permissions.
  fs.ReplaceFile("C:\\LORD\\NEW.TXT", "x");
  EXPECT_EQ(fs.Mode("/c/LORD/NEW.TXT"), 0644u);
}

TEST_F(FileSystemTest, AReplacementReadsTheOldContentThroughTheFileItReplaces) {
  fs.PutFile(kMenu, "old\r\n");
  const std::unique_ptr<Replacement> replacement =
      fs.BeginReplace(kMenuDos, FileSystem::TemporaryNameFor(kMenuDos));
  ASSERT_NE(replacement->previous(), nullptr);
  char buffer[16];
  const size_t got = replacement->previous()->Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got), "old\r\n");
  EXPECT_EQ(fs.BeginReplace("C:\\LORD\\NONE.TXT", "C:\\LORD\\NONE.$$$")->previous(), nullptr);
}

TEST_F(FileSystemTest, PutBackRestoresTheOldFileOrRemovesANewOne) {
  fs.PutFile(kMenu, "old\r\n");
  fs.SetMode(kMenu, 0600);
  {
    const std::unique_ptr<Replacement> replacement =
        fs.BeginReplace(kMenuDos, FileSystem::TemporaryNameFor(kMenuDos));
    replacement->Write("new\r\n");
    replacement->Commit();
    EXPECT_EQ(fs.GetFile(kMenu), "new\r\n");
    EXPECT_TRUE(replacement->inPlace());
    replacement->PutBack();
    EXPECT_FALSE(replacement->inPlace());
  }
  EXPECT_EQ(fs.GetFile(kMenu), "old\r\n");
  EXPECT_EQ(fs.Mode(kMenu), 0600u);
  {
    const std::unique_ptr<Replacement> replacement =
        fs.BeginReplace("C:\\LORD\\NEW.TXT", "C:\\LORD\\NEW.$$$");
    replacement->Commit();
    EXPECT_TRUE(fs.HasFile("/c/LORD/NEW.TXT"));
    replacement->PutBack();
  }
  EXPECT_EQ(fs.FileNames("/c/LORD"), (std::vector<std::string>{"3RDMENU.TXT", "CWRIGHT.LCK"}));
}

TEST_F(FileSystemTest, TwoReplacementsCommittedTogetherBothStayOldWhenTheSecondFails) {
  fs.PutFile(kMenu, "menu\r\n");
  fs.PutFile("/c/LORD/3RDPARTY.DAT", "list\r\n");
  const std::unique_ptr<Replacement> menu =
      fs.BeginReplace(kMenuDos, FileSystem::TemporaryNameFor(kMenuDos));
  const std::unique_ptr<Replacement> list =
      fs.BeginReplace("C:\\LORD\\3RDPARTY.DAT", "C:\\LORD\\3RDPARTY.DAT.$$$");
  menu->Write("new menu\r\n");
  list->Write("new list\r\n");
  fs.FailNext(Op::kRename, "/c/LORD/3RDPARTY.DAT", EIO);
  EXPECT_THROW(CommitTogether(*menu, *list), RuntimeError);
  EXPECT_EQ(fs.GetFile(kMenu), "menu\r\n");
  EXPECT_EQ(fs.GetFile("/c/LORD/3RDPARTY.DAT"), "list\r\n");
  // Both temporary files were complete before the first rename.
  const std::vector<std::string>& log = fs.log();
  const auto firstRename = std::find_if(log.begin(), log.end(), [](const std::string& entry) {
    return entry.rfind("rename", 0) == 0;
  });
  EXPECT_LT(std::find(log.begin(), log.end(), "sync /c/LORD/3RDPARTY.DAT.$$$"), firstRename);
}

TEST_F(FileSystemTest, AReplacementWaitsForTheLockLikeAnAppend) {
  fs.PutFile(kMenu, "old\r\n");
  const LockAttempt other = ChangedByAnother(fs, "3RDMENU.TXT");
  EXPECT_EQ(FailureOf([&] { fs.ReplaceFile(kMenuDos, "new\r\n"); }).reason(),
            "another program kept the file locked for 10 seconds");
  EXPECT_EQ(fs.GetFile(kMenu), "old\r\n");
  EXPECT_EQ(fs.FileNames("/c/LORD"), (std::vector<std::string>{"3RDMENU.TXT", "CWRIGHT.LCK"}));
  // Another file of the directory has a span of its own.
  fs.ReplaceFile("C:\\LORD\\3RDPARTY.DAT", "list\r\n");
}

TEST_F(FileSystemTest, ARecordWriteNeverShortensTheFile) {
  // The host appends a player while this write fails: the player stays.
  const std::string records(3 * 10, 'r');
  fs.PutFile("/c/LORD/R.DAT", records);
  fs.OnNext(Op::kRecordWrite, "/c/LORD/R.DAT",
            [&] { fs.AppendToFile("/c/LORD/R.DAT", "new player"); });
  fs.FailNext(Op::kRecordWrite, "/c/LORD/R.DAT", ENOSPC);
  const std::unique_ptr<RandomAccessFile> file = fs.OpenRandom("C:\\LORD\\R.DAT");
  EXPECT_EQ(FailureOf([&] { file->WriteAt(10, std::string(10, 'w')); }).number(), kDiskFull);
  EXPECT_EQ(fs.GetFile("/c/LORD/R.DAT"), records + "new player");
  for (const std::string& entry : fs.log())
    EXPECT_EQ(entry.rfind("truncate", 0), std::string::npos);
}

TEST_F(FileSystemTest, ARecordWrittenButNotFlushedSaysSo) {
  fs.PutFile("/c/LORD/R.DAT", std::string(20, 'r'));
  fs.FailNext(Op::kSync, "/c/LORD/R.DAT", EIO);
  const std::unique_ptr<RandomAccessFile> file = fs.OpenRandom("C:\\LORD\\R.DAT");
  const RuntimeError e = FailureOf([&] { file->WriteAt(10, std::string(10, 'w')); });
  EXPECT_EQ(e.number(), kPathFileAccessError);
  EXPECT_EQ(e.reason(), "the record was written but may not be on the disk: Input/output error");
  EXPECT_EQ(fs.GetFile("/c/LORD/R.DAT"), std::string(10, 'r') + std::string(10, 'w'));

  // A failure that shows only when the file is closed, after a write, is one too.
  file->WriteAt(0, "W");
  fs.FailNext(Op::kClose, "/c/LORD/R.DAT", EIO);
  EXPECT_EQ(FailureOf([&] { file->Close(); }).reason(),
            "the record was written but may not be on the disk: Input/output error");
}

TEST_F(FileSystemTest, ADirectoryAtAFilesNameIsNoFile) {
  fs.MakeDirectory("/c/LORD/INFO.1");
  EXPECT_EQ(FailureOf([&] { fs.ReadFile("C:\\LORD\\INFO.1"); }).number(), kPathFileAccessError);
  EXPECT_EQ(FailureOf([&] { fs.AppendFile("C:\\LORD\\INFO.1", "x"); }).number(),
            kPathFileAccessError);
  EXPECT_EQ(FailureOf([&] { fs.ReplaceFile("C:\\LORD\\INFO.1", "x"); }).number(),
            kPathFileAccessError);
}

TEST_F(FileSystemTest, NodeAndRecordSpansAreHeldUntilReleasedAndApartFromEachOther) {
  LockAttempt node = fs.HoldLock("C:\\LORD\\", NodeSpan(1));
  EXPECT_EQ(node.state, LockState::kHeld);
  EXPECT_EQ(fs.HoldLock("C:\\LORD", NodeSpan(1)).state, LockState::kBusy);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", NodeSpan(2)).state, LockState::kHeld);
  // The player of record 1 is not node 1, and neither is a file of the directory.
  LockAttempt player = fs.HoldLock("C:\\LORD\\", RecordSpan(1));
  EXPECT_EQ(player.state, LockState::kHeld);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(1)).state, LockState::kBusy);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(2)).state, LockState::kHeld);
  fs.AppendFile(kNewsDos, kEntry);
  fs.ReplaceFile("C:\\LORD\\INFO.1", "drop\r\n");
  player.lock.reset();
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(1)).state, LockState::kHeld);
  // Another directory has a lock file of its own.
  fs.MakeDirectory("/c/OTHER");
  EXPECT_EQ(fs.HoldLock("C:\\OTHER\\", NodeSpan(1)).state, LockState::kHeld);

  fs.FailNext(Op::kLock, kLock, ENOLCK);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", RecordSpan(3)).state, LockState::kUnsupported);
}

TEST_F(FileSystemTest, TheLockFileIsMadeWholeForTheProgramsUserAndItsGroupWhereItWritesToo) {
  const struct {
    const char* what;
    uint32_t dirMode;
    bool root;
    uint32_t mode;
    std::pair<uint32_t, uint32_t> owner;
  } cases[] = {
      {"a directory of the user's", 0755, false, 0600, {1000, 1000}},
      {"a directory its group writes", 0775, false, 0660, {1000, 1000}},
      {"as root in the board user's directory", 0755, true, 0600, {40, 41}},
      {"as root in the board group's directory", 02775, true, 0660, {40, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.SetDrive('C', "/c");
    files.MakeDirectory("/c/LORD");
    files.SetMode("/c/LORD", c.dirMode);
    files.SetOwner("/c/LORD", 40, 41);
    files.SetRoot(c.root);
    // Never seen by its name before it is whole.
    files.OnNext(Op::kLink, kLock, [&] { EXPECT_FALSE(files.HasFile(kLock)); });
    EXPECT_EQ(files.HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kHeld);
    EXPECT_EQ(files.Mode(kLock), c.mode);
    EXPECT_EQ(files.Owner(kLock), c.owner);
    EXPECT_EQ(files.GetFile(kLock), "");
  }
  // Made by a first append or replacement too; a save never replaces it.
  MemoryFileSystem files;
  files.SetDrive('C', "/c");
  files.MakeDirectory("/c/LORD");
  files.ReplaceFile("C:\\LORD\\3RDMENU.TXT", "menu\r\n");
  EXPECT_TRUE(files.HasFile(kLock));
  const LockAttempt node = files.HoldLock("C:\\LORD\\", NodeSpan(1));
  files.ReplaceFile("C:\\LORD\\3RDMENU.TXT", "menu again\r\n");
  EXPECT_EQ(files.HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kBusy);
}

TEST_F(FileSystemTest, ALockFileFoundOpenToOthersIsClosedToThemAgain) {
  const struct {
    uint32_t dirMode;
    uint32_t found;
    uint32_t kept;
  } cases[] = {
      {0755, 0644, 0600}, {0755, 0666, 0600}, {0755, 0640, 0600}, {0755, 0700, 0600},
      {0775, 0664, 0660}, {0775, 0604, 0600}, {0775, 0660, 0660}, {0755, 0600, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dirMode) + " " + std::to_string(c.found));
    MemoryFileSystem files;
    MakeBoard(files);
    files.SetMode("/c/LORD", c.dirMode);
    files.SetMode(kLock, c.found);
    EXPECT_EQ(files.HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kHeld);
    EXPECT_EQ(files.Mode(kLock), c.kept);
  }
  // One this program may not change is used as it is.
  fs.SetMode(kLock, 0644);
  fs.FailNext(Op::kChmod, kLock, EPERM);
  EXPECT_EQ(fs.HoldLock("C:\\LORD\\", NodeSpan(1)).state, LockState::kHeld);
  EXPECT_EQ(fs.Mode(kLock), 0644u);
}

TEST_F(FileSystemTest, ALockFileThatCannotBeOpenedOrMadeIsAFailureThatSaysSo) {
  fs.RemoveHostFile(kLock);
  fs.MakeDirectory(kLock);  // not a file
  RuntimeError e = FailureOf([&] { fs.HoldLock("C:\\LORD\\", NodeSpan(1)); });
  EXPECT_EQ(e.subject(), "C:\\LORD\\CWRIGHT.LCK");
  EXPECT_EQ(e.hostPath(), kLock);
  EXPECT_EQ(e.number(), kPathFileAccessError);

  MemoryFileSystem files;
  files.SetDrive('C', "/c");
  files.MakeDirectory("/c/LORD");
  files.SetReadOnly("/c/LORD");
  e = FailureOf([&] { files.HoldLock("C:\\LORD\\", NodeSpan(1)); });
  EXPECT_EQ(e.number(), kPermissionDenied);
  EXPECT_EQ(e.reason(), "Permission denied");
  // A change of a file there fails as that file's, saying why.
  for (const auto& change :
       std::vector<std::function<void()>>{[&] { files.ReplaceFile(kMenuDos, "menu\r\n"); },
                                          [&] { files.AppendFile(kMenuDos, "menu\r\n"); }}) {
    e = FailureOf(change);
    EXPECT_EQ(e.subject(), kMenuDos);
    EXPECT_EQ(e.hostPath(), kMenu);
    EXPECT_EQ(e.number(), kPermissionDenied);
    EXPECT_EQ(e.reason(), std::string("its directory's lock file ") + kLock +
                              " cannot be opened: Permission denied");
  }
}

TEST_F(FileSystemTest, AsRootAFileMadeInADirectoryBelongsToItsOwnerWithGroupWriteWhereItHasIt) {
  // So that the board's own user can still write what a visit or an install run as root
  // made: the news, the error log, a first player file, a node's configuration, the menus.
  fs.SetRoot(true);
  fs.SetOwner("/c/LORD", 40, 41);
  fs.SetMode("/c/LORD", 0775);
  fs.AppendFile(kNewsDos, kEntry);
  fs.OpenRandom("C:\\LORD\\PLAYER.DAT")->Close();
  fs.ReplaceFile("C:\\LORD\\3RDMENU.TXT", "menu\r\n");
  for (const char* made : {kNews, "/c/LORD/PLAYER.DAT", kMenu}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(fs.Owner(made), std::make_pair(40u, 41u));
    EXPECT_EQ(fs.Mode(made), 0664u);
  }
  // A directory its group may not write gives no group write; not as root, nobody's owner
  // is handed over.
  fs.SetMode("/c/LORD", 0755);
  fs.AppendFile("C:\\LORD\\DOOR.ERR", "x\r\n");
  EXPECT_EQ(fs.Mode("/c/LORD/DOOR.ERR"), 0644u);
  fs.SetRoot(false);
  fs.AppendFile("C:\\LORD\\OTHER.TXT", "x\r\n");
  EXPECT_EQ(fs.Owner("/c/LORD/OTHER.TXT"), std::make_pair(1000u, 1000u));
  EXPECT_EQ(fs.Mode("/c/LORD/OTHER.TXT"), 0644u);
}

}  // namespace
}  // namespace cw
