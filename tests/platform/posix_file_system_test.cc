#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

using test::ReadHostFile;
using test::TempDir;
using test::WriteHostFile;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("CHARMWRIGHT_DRIVE_C", dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("CHARMWRIGHT_DRIVE_C"); }
  TempDir dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, MatchesExistingNamesWithoutRegardToCase) {
  WriteHostFile(dir / "lord/player.dat", "record");
  EXPECT_EQ(fs.ReadFile("C:\\LORD\\PLAYER.DAT"), "record");
  EXPECT_EQ(fs.HostPath("C:\\LORD\\PLAYER.DAT"), dir / "lord/player.dat");
  EXPECT_EQ(fs.HostPath("C:\\LORD\\NEW.TXT"), dir / "lord/NEW.TXT");
}

TEST_F(PosixFileSystemTest, MissingFilesAndDirectoriesHaveTheirNumbers) {
  WriteHostFile(dir / "lord/x", "");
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
  file->WriteAt(4, "xy");
  EXPECT_EQ(file->Length(), 6);
  EXPECT_EQ(file->ReadAt(4, 10), "xy");
  EXPECT_EQ(file->ReadAt(0, 4), std::string(4, '\0'));
}

}  // namespace
}  // namespace cw
