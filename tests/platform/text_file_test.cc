#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {
namespace {

TEST(SplitLines, TakesEveryUsualLineEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\nb"), (Lines{"a", "b"}));  // Linux line ends, no last line end
  EXPECT_EQ(SplitLines("a\rb\r"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("\r\n\r\n"), (Lines{"", ""}));
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines(std::string("a\0b\r\n", 5)), Lines{std::string("a\0b", 3)});
}

TEST(JoinLines, EndsEveryLineWithCarriageReturnAndLineFeed) {
  EXPECT_EQ(JoinLines({"x", "", "y"}), "x\r\n\r\ny\r\n");
}

TEST(TextReader, ReadingPastTheLastLineIsFailure62) {
  MemoryFileSystem fs;
  fs.PutFile("/one.txt", "only\r\n");
  LineReader reader = OpenTextFile(fs, "\\ONE.TXT");
  EXPECT_EQ(reader.ReadLine(), "only");
  try {
    reader.ReadLine();
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 62);
    EXPECT_EQ(e.subject(), "\\ONE.TXT");
  }
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

TEST(ReplaceFile, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporaryFile) {
  MemoryFileSystem fs;
  fs.PutFile("/host/3RDMENU.TXT", "old\r\n");
  fs.SetCapacity(8);  // room for a few bytes more than the old file
  EXPECT_THROW(fs.ReplaceFile("\\HOST\\3RDMENU.TXT", "a much longer new content\r\n"),
               RuntimeError);
  EXPECT_EQ(fs.GetFile("/host/3RDMENU.TXT"), "old\r\n");
  EXPECT_FALSE(fs.HasFile("/host/3RDMENU.TXT.$$$"));
  fs.SetCapacity(std::nullopt);
  fs.ReplaceFile("\\HOST\\3RDMENU.TXT", "new\r\n");
  EXPECT_EQ(fs.GetFile("/host/3RDMENU.TXT"), "new\r\n");
  EXPECT_FALSE(fs.HasFile("/host/3RDMENU.TXT.$$$"));
}

}  // namespace
}  // namespace cw
