#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {
namespace {

TEST(JoinLines, EndsEveryLineWithCarriageReturnAndLineFeed) {
  EXPECT_EQ(JoinLines({"x", "", "y"}), "x\r\n\r\ny\r\n");
}

class LineReaderTest : public ::testing::Test {
 protected:
  // Every line of `content` as a reader with `limit` gives it, and what its sink received.
  struct Read {
    std::vector<std::string> lines;
    std::vector<std::string> whole;  // what the sink received, line by line
    std::vector<bool> cut;
  };
  Read ReadAll(const std::string& content, size_t limit = kLineLimit) {
    fs.PutFile("/t.txt", content);
    LineReader reader = OpenTextFile(fs, "\\T.TXT", limit);
    Read read;
    std::string line;
    std::string whole;
    while (reader.Next(line, [&](std::string_view piece) { whole += piece; })) {
      read.lines.push_back(line);
      read.whole.push_back(whole);
      read.cut.push_back(reader.cut());
      whole.clear();
    }
    return read;
  }
  MemoryFileSystem fs;
};

TEST_F(LineReaderTest, TakesEveryLineEndAlsoWhereTheFileIsReadInPieces) {
  // The reader takes a long file in pieces of 4096 bytes: a carriage return at the end of one
  // piece and its line feed at the start of the next still make one line end.
  const std::string a(4095, 'a');
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {a + "\r\nb\r\n", {a, "b"}},
      {a + "\r\r\nb", {a, "", "b"}},
      {std::string(4096, 'a') + "\nb", {std::string(4096, 'a'), "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    const Read read = ReadAll(c.content);
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.lines, SplitLines(c.content));  // the same rules as for text in memory
  }
}

TEST_F(LineReaderTest, ReadsWhatTheFileGainedAfterItWasOpened) {
  // A reader's buffer is as long as the file was when it was opened (and a byte more): what
  // was added since comes in more pieces, one of them starting with the line feed that goes
  // with a carriage return at the end of the one before.
  fs.PutFile("/grow.txt", "ab");
  LineReader reader = OpenTextFile(fs, "\\GROW.TXT");
  const std::string grown(3000, 'e');
  fs.AppendToFile("/grow.txt", "\r\ncd\r\n" + grown + "\r\nf");
  std::vector<std::string> lines;
  for (std::string line; reader.Next(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", grown, "f"}));
}

TEST_F(LineReaderTest, KeepsTheLimitOfALineAndHandsEveryByteToTheSink) {
  std::string huge;
  for (int i = 0; huge.size() < 100000; ++i) huge += std::to_string(i) + ",";
  const Read read = ReadAll("short\r\n" + huge + "\r\nafter\r\n", 10);
  ASSERT_EQ(read.lines.size(), 3u);
  EXPECT_EQ(read.lines[0], "short");
  EXPECT_FALSE(read.cut[0]);
  EXPECT_EQ(read.lines[1], huge.substr(0, 10));
  EXPECT_TRUE(read.cut[1]);
  EXPECT_EQ(read.whole[1], huge);
  EXPECT_EQ(read.lines[2], "after");
  EXPECT_FALSE(read.cut[2]);
}

TEST_F(LineReaderTest, ReadingPastTheLastLineIsFailure62) {
  fs.PutFile("/one.txt", "only\r\n");
  LineReader reader = OpenTextFile(fs, "\\ONE.TXT");
  EXPECT_EQ(reader.ReadLine(), "only");
  EXPECT_EQ(reader.lineNumber(), 1);
  try {
    reader.ReadLine();
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 62);
    EXPECT_EQ(e.subject(), "\\ONE.TXT");
    EXPECT_EQ(e.hostPath(), "/one.txt");
    EXPECT_EQ(e.reason(), "the file ends after 1 line");
  }
}

TEST(TextSearch, FindsATextAcrossThePiecesOfALine) {
  const struct {
    std::vector<std::string> pieces;
    bool ignoreCase;
    bool found;
  } cases[] = {
      {{"ANSI Y", "ES"}, false, true}, {{"Y", "E", "S"}, false, true},
      {{"fairy y", "es"}, true, true}, {{"fairy y", "es"}, false, false},
      {{"YE", "XS"}, false, false},    {{"no"}, true, false},
  };
  for (const auto& c : cases) {
    TextSearch search("YES", c.ignoreCase);
    const ByteSink sink = search.Sink();
    for (const std::string& piece : c.pieces) sink(piece);
    EXPECT_EQ(search.found(), c.found) << c.pieces[0];
    search.Reset();
    EXPECT_FALSE(search.found());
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
