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
constexpr char kEntry[] = "node 1's entry\r\n";
constexpr char kOther[] = "node 2's entry\r\n";

class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() {
    fs.SetDrive('C', "/c");
    fs.MakeDirectory("/c/LORD");
  }
  MemoryFileSystem fs;
};

TEST_F(FileSystemTest, AnAppendIsOneWriteUnderTheFilesLock) {
  // The lock is given back once the entry is whole in the file, before its flush, so that
  // another node's append need not wait for this one's disk write.
  fs.PutFile(kNews, "old\r\n");
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), std::string("old\r\n") + kEntry);
  EXPECT_EQ(fs.log(),
            (std::vector<std::string>{"append /c/LORD/LOGNOW.TXT", "lock /c/LORD/LOGNOW.TXT",
                                      "write /c/LORD/LOGNOW.TXT", "unlock /c/LORD/LOGNOW.TXT",
                                      "sync /c/LORD/LOGNOW.TXT"}));
  EXPECT_EQ(fs.openFileCount(), 0);
}

TEST_F(FileSystemTest, AFirstAppendNamesAFileThatAlreadyHoldsTheEntryOnTheDisk) {
  // No moment shows the name with less than the whole entry, so a crash leaves either no
  // file or the file with its entry.
  fs.OnNext(Op::kLink, kNews, [&] { EXPECT_FALSE(fs.HasFile(kNews)); });
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), kEntry);
  EXPECT_EQ(fs.Mode(kNews), 0644u);
  EXPECT_EQ(fs.log(), (std::vector<std::string>{"create unnamed /c/LORD/#1", "lock /c/LORD/#1",
                                                "record write /c/LORD/#1 at 0", "sync /c/LORD/#1",
                                                "link /c/LORD/#1 -> /c/LORD/LOGNOW.TXT",
                                                "sync directory /c/LORD"}));
  EXPECT_EQ(fs.openFileCount(), 0);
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
    files.SetDrive('C', "/c");
    files.MakeDirectory("/c/LORD");
    files.FailNext(c.op, c.path, c.err);
    files.AppendFile(kNewsDos, kEntry);
    EXPECT_EQ(files.GetFile(kNews), kEntry);
    const std::vector<std::string>& log = files.log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
              (std::vector<std::string>{"create /c/LORD/LOGNOW.TXT", "lock /c/LORD/LOGNOW.TXT",
                                        "write /c/LORD/LOGNOW.TXT", "unlock /c/LORD/LOGNOW.TXT",
                                        "sync /c/LORD/LOGNOW.TXT", "sync directory /c/LORD"}));
    EXPECT_EQ(files.openFileCount(), 0);
  }
}

TEST_F(FileSystemTest, AFileAnotherProgramCreatedMeanwhileGetsTheEntryAppended) {
  // Another program created the file while this append wrote its own, still unnamed: the
  // entry goes to the end of that one, and the unnamed file goes away.
  fs.OnNext(Op::kLink, kNews, [&] { fs.PutFile(kNews, kOther); });
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), std::string(kOther) + kEntry);
  EXPECT_EQ(fs.FileNames("/c/LORD"), std::vector<std::string>{"LOGNOW.TXT"});
  EXPECT_EQ(fs.openFileCount(), 0);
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
    files.SetDrive('C', "/c");
    files.MakeDirectory("/c/LORD");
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
      EXPECT_TRUE(files.FileNames("/c/LORD").empty());
    }
    EXPECT_EQ(files.openFileCount(), 0);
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
    files.SetDrive('C', "/c");
    files.MakeDirectory("/c/LORD");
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
    files.SetDrive('C', "/c");
    files.MakeDirectory("/c/LORD");
    files.PutFile(kNews, "old\r\n");
    files.SetLockWait(0.01);
    LockAttempt other;
    files.OnNext(Op::kSync, kNews, [&] {
      if (othersHoldTheLock) other = files.LockRecords(kNewsDos, 0, 0);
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
      EXPECT_NE(std::find(sync, log.end(), "lock /c/LORD/LOGNOW.TXT"), log.end());
    }
  }
}

TEST_F(FileSystemTest, AnAppendWaitsForAnotherProgramsLockAndFailsClearlyAfterTheWait) {
  fs.PutFile(kNews, "old\r\n");
  const LockAttempt other = fs.LockRecords(kNewsDos, 0, 0);  // another door's append, stuck
  ASSERT_EQ(other.state, LockState::kHeld);
  const RuntimeError e = FailureOf([&] { fs.AppendFile(kNewsDos, kEntry); });
  EXPECT_EQ(e.number(), kPathFileAccessError);
  EXPECT_EQ(e.reason(), "another program kept the file locked for 10 seconds");
  EXPECT_EQ(fs.GetFile(kNews), "old\r\n");
}

TEST_F(FileSystemTest, AnAppendWithoutLocksOnTheFileSystemStillAppends) {
  // The first append creates the file (locking it before it has its name), the others
  // append to it.
  for (const int err : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    fs.FailNext(Op::kLock, "", err);
    fs.AppendFile(kNewsDos, "x");
  }
  EXPECT_EQ(fs.GetFile(kNews), "xxx");
  fs.FailNext(Op::kLock, kNews, EIO);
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
  fs.OnNext(Op::kLock, kNews, [&] { fs.PutFile(kNews, "replaced\r\n"); });
  fs.AppendFile(kNewsDos, kEntry);
  EXPECT_EQ(fs.GetFile(kNews), std::string("replaced\r\n") + kEntry);
}

TEST_F(FileSystemTest, AReplacementFailingAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* step;
    Op op;
    const char* path;
    const char* subject;
  } cases[] = {
      {"open", Op::kOpenReadWrite, kMenu, kMenuDos},
      {"lock", Op::kLock, kMenu, kMenuDos},
      {"temporary made", Op::kCreate, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"written", Op::kWrite, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"permissions", Op::kChmod, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"flushed", Op::kSync, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"closed", Op::kClose, kMenuTemporary, "C:\\LORD\\3RDMENU.TXT.$$$"},
      {"renamed", Op::kRename, kMenu, kMenuDos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    MemoryFileSystem files;
    files.SetDrive('C', "/c");
    files.PutFile(kMenu, "old\r\n");
    files.FailNext(c.op, c.path, EIO);
    const RuntimeError e = FailureOf([&] { files.ReplaceFile(kMenuDos, "new\r\n"); });
    EXPECT_EQ(e.number(), kPathFileAccessError);
    EXPECT_EQ(e.subject(), c.subject);
    EXPECT_EQ(e.hostPath(), c.path);
    EXPECT_EQ(e.reason(), "Input/output error");
    EXPECT_EQ(files.GetFile(kMenu), "old\r\n");
    EXPECT_EQ(files.FileNames("/c/LORD"), std::vector<std::string>{"3RDMENU.TXT"});
    EXPECT_EQ(files.openFileCount(), 0);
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
  EXPECT_EQ(fs.FileNames("/c/LORD"), std::vector<std::string>{"3RDMENU.TXT"});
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
  const LockAttempt other = fs.LockRecords(kMenuDos, 0, 0);
  EXPECT_EQ(FailureOf([&] { fs.ReplaceFile(kMenuDos, "new\r\n"); }).reason(),
            "another program kept the file locked for 10 seconds");
  EXPECT_EQ(fs.GetFile(kMenu), "old\r\n");
  EXPECT_EQ(fs.FileNames("/c/LORD"), std::vector<std::string>{"3RDMENU.TXT"});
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

TEST_F(FileSystemTest, LocksAreHeldUntilReleasedAndTheTwoKindsDoNotClash) {
  fs.PutFile("/c/LORD/IGM1.DAT", "cfg");
  fs.PutFile("/c/LORD/PLAYER.DAT", std::string(3 * 236, 'p'));
  LockAttempt node = fs.LockFile("C:\\LORD\\IGM1.DAT");
  EXPECT_EQ(node.state, LockState::kHeld);
  EXPECT_EQ(fs.LockFile("C:\\LORD\\IGM1.DAT").state, LockState::kBusy);
  // A replacement's or an append's lock is of the other kind: the installer can save the
  // node's configuration while a door holds the node.
  fs.ReplaceFile("C:\\LORD\\IGM1.DAT", "new cfg");

  LockAttempt player = fs.LockRecords("C:\\LORD\\PLAYER.DAT", 236, 236);
  EXPECT_EQ(player.state, LockState::kHeld);
  EXPECT_EQ(fs.LockRecords("C:\\LORD\\PLAYER.DAT", 236, 236).state, LockState::kBusy);
  EXPECT_EQ(fs.LockRecords("C:\\LORD\\PLAYER.DAT", 300, 1).state, LockState::kBusy);
  EXPECT_EQ(fs.LockRecords("C:\\LORD\\PLAYER.DAT", 0, 236).state, LockState::kHeld);
  EXPECT_EQ(fs.LockRecords("C:\\LORD\\PLAYER.DAT", 472, 236).state, LockState::kHeld);
  player.lock.reset();
  EXPECT_EQ(fs.LockRecords("C:\\LORD\\PLAYER.DAT", 236, 236).state, LockState::kHeld);

  EXPECT_EQ(fs.LockFile("C:\\LORD\\NONE.DAT").state, LockState::kNoFile);
  fs.FailNext(Op::kLock, "/c/LORD/PLAYER.DAT", ENOLCK);
  EXPECT_EQ(fs.LockRecords("C:\\LORD\\PLAYER.DAT", 0, 1).state, LockState::kUnsupported);
}

}  // namespace
}  // namespace cw
