/*
 * Checks how a node's two configured directories are brought to a fixed width, read from a text
 * file and written back. The fixture maps drive C to /c in an in-memory file system, so the code
 * under test is given DOS paths while the checks use host paths. ReadFailure turns a read into a
 * number, 0 or that of the RuntimeError thrown, and leaves the result in the shared config.
 */
#include "door/hostdata/node_config.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {
namespace {

// A line that ends in a backslash, trailing blanks aside, is only cut or filled to 31 characters;
// other lines are trimmed, upper-cased and given the backslash if it fits. The last case has 34
// characters and loses its final three in the cut, the backslash among them.
TEST(NormaliseConfigDir, KeepsAFinalBackslashAndCompletesEverythingElse) {
  struct Case {
    const char* line;
    const char* held;  // before the filling blanks
  };
  const Case cases[] = {
      {"C:\\LORD\\", "C:\\LORD\\"},
      {"c:\\lord", "C:\\LORD\\"},
      {"c:\\lord\\", "c:\\lord\\"},
      {"  C:\\LORD  ", "C:\\LORD\\"},
      {"  c:\\lord\\  ", "  c:\\lord\\"},  // kept as stored, leading blanks and all
      {"", "\\"},
      {"c:\\sp\x84l", "C:\\SP\x8EL\\"},  // code page 437 letters upper-cased too
      {"C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ01", "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ01"},  // 31: no room
      {"C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\\", "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(NormaliseConfigDir(c.line), FixedWidth(c.held, kNodeConfigDirWidth));
  }
}

class NodeConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { fs.SetDrive('C', "/c"); }

  // The failure number of reading `content` as IGM1.DAT (0 when it reads).
  int ReadFailure() {
    try {
      ReadNodeConfig(fs, config, kFile);
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.subject(), kFile);
      return e.number();
    }
    return 0;
  }

  static constexpr char kFile[] = "C:\\LORD\\IGM\\IGM1.DAT";
  MemoryFileSystem fs;
  NodeConfig config;
};

TEST_F(NodeConfigTest, ReadsBothDirectoriesWhateverTheLineEnds) {
  for (const char* content : {"c:\\lord\r\nC:\\LORD\\IGM\\\r\n0\r\n", "c:\\lord\nC:\\LORD\\IGM\\",
                              "c:\\lord\rC:\\LORD\\IGM\\\r"}) {
    fs.PutFile("/c/LORD/IGM/IGM1.DAT", content);
    EXPECT_EQ(ReadFailure(), 0);
    EXPECT_EQ(config.hostDir, FixedWidth("C:\\LORD\\", 31));
    EXPECT_EQ(config.moduleDir, FixedWidth("C:\\LORD\\IGM\\", 31));
  }
}

TEST_F(NodeConfigTest, AMissingFileIs53AndOneLineIs62) {
  fs.MakeDirectory("/c/LORD/IGM");
  EXPECT_EQ(ReadFailure(), 53);
  // The first line is good, so the empty hostDir below shows that nothing is stored until both
  // lines are in.
  fs.PutFile("/c/LORD/IGM/IGM1.DAT", "C:\\LORD\\\r\n");
  EXPECT_EQ(ReadFailure(), 62);
  EXPECT_EQ(config.hostDir, "");  // not half read
  fs.PutFile("/c/LORD/IGM/IGM1.DAT", "");
  EXPECT_EQ(ReadFailure(), 62);
}

TEST_F(NodeConfigTest, TheInstallersDefaultsReadBack) {
  fs.MakeDirectory("/c/LORD/IGM");
  // The blanks must go before writing: a leading one would survive the read, since the line ends
  // in a backslash.
  WriteNodeConfig(fs, kFile, " C:\\LORD\\ ", "C:\\LORD\\IGM\\  ", " 0");
  EXPECT_EQ(fs.GetFile("/c/LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_EQ(ReadFailure(), 0);
  EXPECT_EQ(config.hostDir, FixedWidth("C:\\LORD\\", 31));
  EXPECT_EQ(config.moduleDir, FixedWidth("C:\\LORD\\IGM\\", 31));
}

TEST_F(NodeConfigTest, AFailedWriteLeavesTheOldFile) {
  fs.PutFile("/c/LORD/IGM/IGM1.DAT", "old\r\n");
  // Failing at the rename shows that the new content stays out of IGM1.DAT until then.
  fs.FailNext(MemoryFileSystem::Op::kRename, "", ENOSPC);
  EXPECT_THROW(WriteNodeConfig(fs, kFile, "C:\\LORD\\", "C:\\LORD\\IGM\\", "0"), RuntimeError);
  EXPECT_EQ(fs.GetFile("/c/LORD/IGM/IGM1.DAT"), "old\r\n");
  try {
    // Here the directory is missing and not just the file, hence 76 and not 53.
    WriteNodeConfig(fs, "C:\\NONE\\IGM1.DAT", "C:\\LORD\\", "C:\\NONE\\", "0");
    FAIL() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 76);
  }
}

}  // namespace
}  // namespace cw
