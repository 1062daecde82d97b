#include "door/hostdata/drop_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <vector>

#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"
#include "platform/text_file.h"

namespace cw {

// Kept outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup,
// which searches the namespace of DropInfo.
void PrintTo(const DropInfo& d, std::ostream* os) {
  *os << "{record " << d.recordNumber << " (index " << d.recordIndex << "), ansi " << d.ansiEnabled
      << "/" << d.ansiRequested << ", fairy " << d.fairy << ", minutes " << d.minutesLeft << ", '"
      << d.userFirstName << "' '" << d.userLastName << "', COM" << d.comPort << " " << d.baudRate
      << "/" << d.lockedBaudRate << "}";
}

namespace {

// The in-memory path of C:\LORD\INFO.3, once SetUp has mapped drive C to /c; the extension is the
// node number.
constexpr char kHostInfo[] = "/c/LORD/INFO.3";
constexpr char kHostTemporary[] = "/c/LORD/INFO$$$$.3";

std::vector<std::string> HostLines() {
  return {"4",     "3", "ANSI YES", "FAIRY NO", "30",      "line 6",  "Bob",
          "Smith", "1", "2400",     "19200",    "line 12", "line 13", "line 14"};
}

DropInfo HostValues() {
  DropInfo d;
  d.recordIndex = 4;
  d.recordNumber = 5;
  d.ansiEnabled = true;
  d.ansiRequested = true;
  d.fairy = false;
  d.minutesLeft = 30;
  d.userFirstName = FixedWidth("Bob", 30);
  d.userLastName = FixedWidth("Smith", 30);
  d.comPort = 1;
  d.baudRate = 2400;
  d.lockedBaudRate = 19200;
  return d;
}

class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.SetDrive('C', "/c");
    host.config.hostDir = FixedWidth("C:\\LORD\\", 31);
  }
  void PutLines(const std::vector<std::string>& lines) { fs.PutFile(kHostInfo, JoinLines(lines)); }
  // Gives the error number, or 0 when nothing was thrown. It also checks that the error names the
  // drop file by its DOS path and not by the temporary or mapped one.
  int FailureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.subject(), "C:\\LORD\\INFO.3");
      return e.number();
    }
    return 0;
  }
  MemoryFileSystem fs;
  HostData host;
};

void Record(DropInfo& d, int64_t index, int16_t number) {
  d.recordIndex = index;
  d.recordNumber = number;
}

TEST_F(DropFileTest, ReadsEachLineIntoItsValue) {
  struct Case {
    int line;  // counted from 1
    std::string text;
    std::function<void(DropInfo&)> change;  // from the values of HostLines
  };
  // Forty characters, so that the cut at 30 shows.
  const std::string forty = "Bartholomew-Maximilian Fitzgerald-Smythe";
  const Case cases[] = {
      {1, "0", [](DropInfo& d) { Record(d, 0, 1); }},
      {1, "12", [](DropInfo& d) { Record(d, 12, 13); }},
      {1, " 12.6 and more", [](DropInfo& d) { Record(d, 13, 14); }},
      {1, "none", [](DropInfo& d) { Record(d, 0, 1); }},
      {1, "32766", [](DropInfo& d) { Record(d, 32766, 32767); }},
      // Indexes that no 16-bit record number names are kept as read, and name no record.
      {1, "32767", [](DropInfo& d) { Record(d, 32767, 0); }},
      {1, "99999", [](DropInfo& d) { Record(d, 99999, 0); }},
      {1, "-1", [](DropInfo& d) { Record(d, -1, 0); }},
      {1, "-99999", [](DropInfo& d) { Record(d, -99999, 0); }},
      {1, "99999999999999999999", [](DropInfo& d) { Record(d, int64_t{1} << 53, 0); }},
      {2, "2", [](DropInfo& d) { d.ansiEnabled = false; }},
      {2, "2.6", [](DropInfo&) {}},
      {2, "ANSI", [](DropInfo& d) { d.ansiEnabled = false; }},
      {3, "yes", [](DropInfo&) {}},
      {3, "no", [](DropInfo& d) { d.ansiRequested = false; }},
      {4, "Fairy yes", [](DropInfo& d) { d.fairy = true; }},
      {4, "FAIRYES", [](DropInfo& d) { d.fairy = true; }},
      {5, "7", [](DropInfo& d) { d.minutesLeft = 7; }},
      {5, "6.5", [](DropInfo& d) { d.minutesLeft = 6; }},  // halves go to the even number
      {5, "7.5", [](DropInfo& d) { d.minutesLeft = 8; }},
      {5, "99999", [](DropInfo& d) { d.minutesLeft = 32767; }},
      {5, "-40000", [](DropInfo& d) { d.minutesLeft = -32768; }},
      {7, forty, [&](DropInfo& d) { d.userFirstName = forty.substr(0, 30); }},
      {8, "", [](DropInfo& d) { d.userLastName = std::string(30, ' '); }},
      {9, "0", [](DropInfo& d) { d.comPort = 0; }},
      {10, "99999999999", [](DropInfo& d) { d.baudRate = 2147483647; }},
      {11, "-3000000000", [](DropInfo& d) { d.lockedBaudRate = -2147483647 - 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
    std::vector<std::string> lines = HostLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    PutLines(lines);
    AccessDropFile(fs, host, 0, 3, 0);
    // Starting from the full set of values and changing only what the case names also proves that
    // the other fields are unaffected.
    DropInfo expected = HostValues();
    c.change(expected);
    EXPECT_EQ(host.drop, expected);
  }
}

TEST_F(DropFileTest, ReadsWithoutALastLineEndAndAnyBytes) {
  std::vector<std::string> lines = HostLines();
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  lines[6] = std::string("B\0b\x1B[2J", 7);
  fs.PutFile(kHostInfo, JoinLines(lines).substr(0, JoinLines(lines).size() - 2));
  AccessDropFile(fs, host, 0, 3, 0);
  EXPECT_EQ(host.drop.userFirstName, FixedWidth(lines[6], 30));
  EXPECT_EQ(host.drop.lockedBaudRate, 19200);
}

TEST_F(DropFileTest, LinesOfAnyLengthAreReadAndCopiedWhole) {
  // Lines far past what the reader holds: YES at their end still counts, and the rewrite
  // copies every byte of the lines it does not change.
  const std::string long6(200000, '6');
  const std::string long7 = "Bartholomew" + std::string(150000, '7');
  std::vector<std::string> lines = HostLines();
  lines[2] = std::string(100000, ' ') + "yes";
  // Puts YES just past kLineLimit, so it is found only if the search goes on beyond the part of
  // the line that is kept.
  lines[3] = std::string(kLineLimit, 'F') + "YES";
  lines[5] = long6;
  lines[6] = long7;
  PutLines(lines);
  AccessDropFile(fs, host, 0, 3, 0);
  EXPECT_TRUE(host.drop.ansiRequested);
  EXPECT_TRUE(host.drop.fairy);
  EXPECT_EQ(host.drop.userFirstName, long7.substr(0, 30));
  // The minutes come after two overlong lines, so a correct 30 shows that the reader did not lose
  // count of the lines.
  EXPECT_EQ(host.drop.minutesLeft, 30);
  // The rewrite copies lines from the file, not from host.drop, where the first name has been cut
  // to 30 characters.
  AccessDropFile(fs, host, 1, 3, 9);
  lines[3] = "FAIRY YES";
  lines[4] = "9";
  EXPECT_EQ(fs.GetFile(kHostInfo), JoinLines(lines));
}

TEST_F(DropFileTest, AMissingFileIs53AndThirteenLinesAre62) {
  // The directory exists, so the error is about the missing file alone.
  fs.MakeDirectory("/c/LORD");
  EXPECT_EQ(FailureOf([&] { AccessDropFile(fs, host, 0, 3, 0); }), 53);
  std::vector<std::string> lines = HostLines();
  lines.pop_back();
  PutLines(lines);
  EXPECT_EQ(FailureOf([&] { AccessDropFile(fs, host, 0, 3, 0); }), 62);
  // A rewrite needs fourteen lines as well; it fails with the old file untouched and no temporary
  // file left.
  EXPECT_EQ(FailureOf([&] { AccessDropFile(fs, host, 1, 3, 7); }), 62);
  EXPECT_EQ(fs.GetFile(kHostInfo), JoinLines(lines));
  EXPECT_FALSE(fs.HasFile(kHostTemporary));
}

TEST_F(DropFileTest, NamesTheFilesFromTheHostDirectory) {
  // The padding after the path and the spaces before it must both go before the file name is
  // added.
  const NodeConfig config{FixedWidth("  C:\\LORD\\", 31), ""};
  EXPECT_EQ(DropFileName(config, 3), "C:\\LORD\\INFO.3");
  EXPECT_EQ(DropTemporaryFileName(config, 12), "C:\\LORD\\INFO$$$$.12");
}

TEST_F(DropFileTest, RewritesFourteenLinesWithTheFairyAndTheMinutes) {
  struct Case {
    const char* fairyLine;
    int16_t minutes;
    const char* fairyWritten;
    const char* minutesWritten;
  };
  const Case cases[] = {
      {"Fairy yes", 7, "FAIRY YES", "7"},
      {"no fairy here", 7, "FAIRY NO", "7"},
      {"FAIRY NO", -3, "FAIRY NO", "-3"},
      {"FAIRY YES", 0, "FAIRY YES", "0"},
  };
  const std::string forty(40, 'N');
  size_t rewriteBegins = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fairyLine);
    std::vector<std::string> lines = HostLines();
    lines[3] = c.fairyLine;
    lines[6] = forty;
    // Lines beyond the fourteenth are put in to show that the rewrite drops them.
    lines.push_back("line 15");
    lines.push_back("line 16");
    PutLines(lines);
    AccessDropFile(fs, host, 0, 3, 0);
    // Marks where the rewrite's log entries begin. It is set again in each case, so the check
    // after the loop covers the last one, when the lock file is already open.
    rewriteBegins = fs.log().size();
    AccessDropFile(fs, host, 1, 3, c.minutes);

    std::vector<std::string> expected = HostLines();
    expected[3] = c.fairyWritten;
    expected[4] = c.minutesWritten;
    expected[6] = forty;
    EXPECT_EQ(fs.GetFile(kHostInfo), JoinLines(expected));
    EXPECT_FALSE(fs.HasFile(kHostTemporary));
  }
  // While the drop file's span of the lock file (open since the first rewrite) is held, the
  // drop file is read through its own open file; the new content is written whole beside it with
  // its permissions, flushed, renamed over it, and the rename flushed.
  const std::vector<std::string> rewrite(fs.log().begin() + static_cast<long>(rewriteBegins),
                                         fs.log().end());
  EXPECT_EQ(rewrite,
            (std::vector<std::string>{"lock /c/LORD/CWRIGHT.LCK", "read /c/LORD/INFO.3",
                                      "create /c/LORD/INFO$$$$.3", "write /c/LORD/INFO$$$$.3",
                                      "chmod /c/LORD/INFO$$$$.3 0644", "sync /c/LORD/INFO$$$$.3",
                                      "rename /c/LORD/INFO$$$$.3 -> /c/LORD/INFO.3",
                                      "sync directory /c/LORD", "unlock /c/LORD/CWRIGHT.LCK"}));
}

TEST_F(DropFileTest, AFailedRewriteLeavesTheOldFileOrTheNew) {
  struct Case {
    const char* step;
    std::function<void(MemoryFileSystem&)> inject;
    int number;
  };
  // Each fault strikes before the new file has replaced the old, so the old text must remain. The
  // capacity in the disk full case leaves 20 bytes beside the old file, too few for a second copy.
  // The last member is the error number the caller should see.
  const Case cases[] = {
      {"read", [](MemoryFileSystem& m) { m.FailNext(MemoryFileSystem::Op::kRead, kHostInfo, EIO); },
       75},
      {"temporary write",
       [](MemoryFileSystem& m) {
         m.FailNext(MemoryFileSystem::Op::kWrite, kHostTemporary, EACCES);
       },
       70},
      {"disk full", [](MemoryFileSystem& m) { m.SetCapacity(JoinLines(HostLines()).size() + 20); },
       61},
      {"rename",
       [](MemoryFileSystem& m) { m.FailNext(MemoryFileSystem::Op::kRename, kHostInfo, EIO); }, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // A new file system for each case keeps a fault or a capacity limit from reaching the next.
    MemoryFileSystem files;
    files.SetDrive('C', "/c");
    const std::string old = JoinLines(HostLines());
    files.PutFile(kHostInfo, old);
    // Reads the file before the fault is injected, so that the rewrite is the call that meets it.
    AccessDropFile(files, host, 0, 3, 0);
    c.inject(files);
    try {
      AccessDropFile(files, host, 1, 3, 7);
      ADD_FAILURE() << "no failure";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
    }
    EXPECT_EQ(files.GetFile(kHostInfo), old);
  }
}

TEST_F(DropFileTest, OtherModesTouchNoFile) {
  EXPECT_NO_THROW(AccessDropFile(fs, host, 2, 3, 7));
  // The log records reads and locks too, so an empty one means that the mode is turned away before
  // any file is opened.
  EXPECT_TRUE(fs.log().empty());
}

}  // namespace
}  // namespace cw
