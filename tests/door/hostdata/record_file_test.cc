/*
 * Checks AccessRecordFile, which does one operation on a file of fixed-length records, each a key
 * followed by data. The function works through its arguments: the operation code goes in and a
 * status comes out in its place, and the record number, key and data may change too. Access wraps
 * this so that a test passes a Call and compares a Result. The statuses are 30 for done, 31 for a
 * key not found, 32 for a record number outside the file and 33 for moving in an empty file;
 * failures of the file system are thrown instead.
 */
#include "door/hostdata/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {
namespace {

constexpr int16_t kKeyWidth = 3;
constexpr int16_t kDataWidth = 4;
constexpr char kFile[] = "C:\\R.DAT";
constexpr char kHostFile[] = "/R.DAT";

// Records of 7 bytes: key "K<n>a", data "D<n>dd" for record n.
std::string Records(int count) {
  std::string content;
  for (int n = 1; n <= count; ++n) {
    // Gives a single digit only up to 9, so count must not be larger.
    const char digit = static_cast<char>('0' + n);
    content += std::string("K") + digit + "a" + "D" + digit + "dd";
  }
  return content;
}

// The default key and data have exactly the two widths, 3 and 4, and differ from what Records
// holds, so meeting them in a Result shows that the operation left them alone.
struct Call {
  int16_t operation;
  int16_t recordNumber;
  std::string key = "key";
  std::string data = "data";
};

struct Result {
  int16_t status;
  int16_t recordNumber;
  std::string key;
  std::string data;
};

// The call is taken as a copy because AccessRecordFile writes into it; what was the operation is
// the status afterwards.
Result Access(MemoryFileSystem& fs, Call call) {
  // The data width comes before the key width, although the key comes first in the record. Both
  // are int16_t, so swapping them would still compile.
  AccessRecordFile(fs, call.operation, call.recordNumber, kDataWidth, kKeyWidth, call.key,
                   call.data, kFile);
  return {call.operation, call.recordNumber, call.key, call.data};
}

struct ReadCase {
  const char* what;
  int records;
  Call call;
  Result expected;
};

// Operations that do not write, each with the status, record number, key and data it leaves.
const ReadCase kReadCases[] = {
    {"read inside", 5, {kAccessRead, 5}, {30, 5, "K5a", "D5dd"}},
    {"read past the end", 5, {kAccessRead, 6}, {32, 6, "key", "data"}},
    {"read record 0", 5, {kAccessRead, 0}, {32, 0, "key", "data"}},
    {"read a negative record", 5, {kAccessRead, -4}, {32, -4, "key", "data"}},
    {"read an empty file", 0, {kAccessRead, 1}, {32, 1, "key", "data"}},
    {"find, other letter case", 3, {kAccessFindByKey, 9, "k2A"}, {30, 9, "k2A", "D2dd"}},
    {"find nothing", 3, {kAccessFindByKey, 9, "K9a"}, {31, 9, "K9a", "data"}},
    {"find with a short key", 3, {kAccessFindByKey, 9, "K2"}, {31, 9, "K2", "data"}},
    {"next", 5, {kAccessNext, 2}, {30, 3, "K3a", "D3dd"}},
    {"next past the last", 5, {kAccessNext, 5}, {32, 5, "key", "data"}},
    {"next far past the last", 5, {kAccessNext, 9}, {32, 5, "key", "data"}},
    {"next in an empty file", 0, {kAccessNext, 5}, {33, 6, "key", "data"}},
    {"next below 1", 5, {kAccessNext, -3}, {32, -2, "key", "data"}},
    {"next at the 16-bit limit", 0, {kAccessNext, 32767}, {33, 32767, "key", "data"}},
    {"find then next", 5, {kAccessFindThenNext, 3, "K1A"}, {30, 4, "K4a", "D4dd"}},
    {"find nothing then no next", 5, {kAccessFindThenNext, 3, "XXX"}, {31, 3, "XXX", "data"}},
    {"previous", 5, {kAccessPrevious, 3}, {30, 2, "K2a", "D2dd"}},
    {"previous from 1", 5, {kAccessPrevious, 1}, {32, 1, "key", "data"}},
    {"previous from 0", 5, {kAccessPrevious, 0}, {32, -1, "key", "data"}},
    {"previous past the end", 5, {kAccessPrevious, 9}, {32, 8, "key", "data"}},
    {"previous in an empty file", 0, {kAccessPrevious, 1}, {33, 0, "key", "data"}},
    {"find then previous", 5, {kAccessFindThenPrevious, 3, "K5A"}, {30, 2, "K2a", "D2dd"}},
    {"first", 5, {kAccessFirst, 4}, {30, 1, "K1a", "D1dd"}},
    {"first in an empty file", 0, {kAccessFirst, 4}, {33, 1, "key", "data"}},
    {"last", 5, {kAccessLast, 2}, {30, 5, "K5a", "D5dd"}},
    {"last in an empty file", 0, {kAccessLast, 2}, {33, 0, "key", "data"}},
    {"code 0", 5, {kAccessNone, 2}, {0, 2, "key", "data"}},
    {"code 12", 5, {12, 2}, {12, 2, "key", "data"}},
    {"code 13", 5, {13, 2}, {13, 2, "key", "data"}},
    {"code -1", 5, {-1, 2}, {-1, 2, "key", "data"}},
};

// Stepping can change the record number even when no record is read: of 5 records, next from 9
// comes back to 5, previous from 9 goes to 8 and next from -3 to -2, each with 32. Next from 32767
// stays there, as 32768 does not fit 16 bits. A find before a step only decides whether to step:
// K1A is found in record 1, yet next from 3 gives 4.
TEST(AccessRecordFile, ReadingOperationsLeaveTheirStatusAndRecordNumber) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    // A new file system for each row keeps the counts below at one open and one close; even code 0
    // opens the file.
    MemoryFileSystem fs;
    fs.PutFile(kHostFile, Records(c.records));
    const Result result = Access(fs, c.call);
    // For codes 0, 12, 13 and -1 the code itself comes back in place of a status.
    EXPECT_EQ(result.status, c.expected.status);
    EXPECT_EQ(result.recordNumber, c.expected.recordNumber);
    EXPECT_EQ(result.key, c.expected.key);
    EXPECT_EQ(result.data, c.expected.data);
    EXPECT_EQ(fs.GetFile(kHostFile), Records(c.records));
    EXPECT_EQ(fs.openRandomCount(), 1);
    EXPECT_EQ(fs.closeRandomCount(), 1);
  }
}

TEST(AccessRecordFile, CountsRecordsToTheNearestWholeNumber) {
  struct Case {
    size_t length;
    int16_t count;
  };
  // Records of 2 bytes; a half record goes to the even count, as BASIC rounds.
  const Case cases[] = {{1, 0}, {3, 2}, {4, 2}, {5, 2}, {7, 4}};
  // Going to the last record leaves the count in number. 1 / 2 is 0.5 and gives 0, 3 / 2 is 1.5
  // and gives 2, 5 / 2 is 2.5 and gives 2 again, and 7 / 2 is 3.5 and gives 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    MemoryFileSystem fs;
    fs.PutFile(kHostFile, std::string(c.length, 'x'));
    int16_t operation = kAccessLast;
    int16_t number = 1;
    std::string key, data;
    AccessRecordFile(fs, operation, number, 1, 1, key, data, kFile);
    EXPECT_EQ(number, c.count);
  }
}

TEST(AccessRecordFile, ARecordCutShortByTheEndOfTheFileReadsAsZeroBytes) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(1) + "K2aD");  // 11 bytes count as 2 records
  const Result result = Access(fs, {kAccessRead, 2});
  EXPECT_EQ(result.status, 30);
  EXPECT_EQ(result.key, "K2a");
  // Record 2 has 4 of its 7 bytes in the file. The explicit length is needed because the literal
  // would otherwise end at its first zero.
  EXPECT_EQ(result.data, std::string("D\0\0\0", 4));
}

TEST(AccessRecordFile, WritesOnlyTheRecordGivenInOneWrite) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(3));
  const Result result = Access(fs, {kAccessWrite, 2, "NEW", "DATA"});
  EXPECT_EQ(result.status, 30);
  EXPECT_EQ(result.recordNumber, 2);
  EXPECT_EQ(fs.GetFile(kHostFile),
            "K1aD1dd"
            "NEWDATA"
            "K3aD3dd");
  // One write in place, then flushed; the file never shortened.
  const std::vector<std::string>& log = fs.log();
  // Guards the next line, where size() - 2 would wrap around if the log had fewer than two
  // entries. Record 2 starts at (2 - 1) * 7 = 7.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "record write /R.DAT at 7");
  EXPECT_EQ(log.back(), "sync /R.DAT");
}

TEST(AccessRecordFile, PadsShortTextsWithBlanksAndCutsLongOnes) {
  MemoryFileSystem fs;
  // With widths 3 and 4, "A" and "BC" get two blanks each, while LONGKEY and LONGDATA lose four
  // characters each.
  Access(fs, {kAccessWrite, 1, "A", "BC"});
  Access(fs, {kAccessWrite, 2, "LONGKEY", "LONGDATA"});
  EXPECT_EQ(fs.GetFile(kHostFile),
            "A  BC  "
            "LONLONG");
}

TEST(AccessRecordFile, WritingPastTheEndMakesTheFileLonger) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(1));
  // Record 3 starts at byte 14 but the file ends at 7, so the gap, all of record 2, is filled with
  // zero bytes.
  Access(fs, {kAccessWrite, 3, "K3a", "D3dd"});
  EXPECT_EQ(fs.GetFile(kHostFile), Records(1) + std::string(7, '\0') + "K3aD3dd");
}

TEST(AccessRecordFile, WritesNothingBelowRecord1) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(2));
  // Record 0 would start at (0 - 1) * 7 = -7, before the file. At -32768, the smallest int16_t,
  // even taking 1 away no longer fits 16 bits.
  for (int16_t number : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    const Result result = Access(fs, {kAccessWrite, number, "NEW", "DATA"});
    EXPECT_EQ(result.status, 32);
    EXPECT_EQ(result.recordNumber, number);
  }
  EXPECT_EQ(fs.GetFile(kHostFile), Records(2));
}

TEST(AccessRecordFile, AppendWritesAfterTheLastRecord) {
  MemoryFileSystem fs;  // no file yet: it is created empty
  // The 7 passed in does not matter: the new record's number is the count plus 1 and comes back in
  // its place.
  Result result = Access(fs, {kAccessAppend, 7, "K1a", "D1dd"});
  EXPECT_EQ(result.status, 30);
  EXPECT_EQ(result.recordNumber, 1);
  result = Access(fs, {kAccessAppend, 7, "K2a", "D2dd"});
  EXPECT_EQ(result.recordNumber, 2);
  EXPECT_EQ(fs.GetFile(kHostFile), Records(2));
}

TEST(AccessRecordFile, AppendToAFullFileFailsInsteadOfWrappingAround) {
  MemoryFileSystem fs;
  // 32767 is the largest number a 16-bit record number can hold; the record after it would be
  // 32768, which wraps to -32768.
  fs.PutFile(kHostFile, std::string(size_t{32767} * 7, 'x'));
  try {
    Access(fs, {kAccessAppend, 1});
    FAIL() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
    EXPECT_EQ(e.subject(), kFile);
  }
  EXPECT_EQ(fs.GetFile(kHostFile)->size(), size_t{32767} * 7);
}

TEST(AccessRecordFile, UpdateByKeyWritesTheFirstMatchOnly) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(2) + "K1aXXXX");
  // The key is matched without regard to case and then stored as the caller spells it, so K1a
  // becomes k1A. The 9 stays: the number of the record found is not handed back.
  const Result result = Access(fs, {kAccessUpdateByKey, 9, "k1A", "NEW!"});
  EXPECT_EQ(result.status, 30);
  EXPECT_EQ(result.recordNumber, 9);
  EXPECT_EQ(fs.GetFile(kHostFile),
            "k1ANEW!"
            "K2aD2dd"
            "K1aXXXX");
}

TEST(AccessRecordFile, UpdateByKeyWithoutAMatchChangesNothing) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(2));
  // The status is 30 without a match too, where a find gives 31, so it does not tell whether a
  // record was written.
  EXPECT_EQ(Access(fs, {kAccessUpdateByKey, 1, "ZZZ", "NEW!"}).status, 30);
  EXPECT_EQ(fs.GetFile(kHostFile), Records(2));
}

TEST(AccessRecordFile, ComparesKeysWithTheCodePageLettersUpperCased) {
  MemoryFileSystem fs;
  // The literal is split because D and A are hex digits and would be read as part of the escape
  // \x80.
  fs.PutFile(kHostFile,
             "\x8E\x99\x80"
             "DATA");                                                       // Ä Ö Ç
  // Upper-casing only the ASCII letters would leave these bytes different from the stored key and
  // give 31.
  const Result result = Access(fs, {kAccessFindByKey, 1, "\x84\x94\x87"});  // ä ö ç
  EXPECT_EQ(result.status, 30);
  EXPECT_EQ(result.data, "DATA");
}

TEST(AccessRecordFile, CreatesAMissingFileEmptyWhateverTheOperation) {
  MemoryFileSystem fs;
  // Opening alone creates the file, so even the code that does nothing with records leaves an
  // empty one.
  EXPECT_EQ(Access(fs, {kAccessNone, 1}).status, 0);
  EXPECT_EQ(fs.GetFile(kHostFile), "");
}

TEST(AccessRecordFile, FailuresNameTheFileAndCloseIt) {
  MemoryFileSystem fs;
  fs.PutFile(kHostFile, Records(1));
  fs.FailNext(MemoryFileSystem::Op::kRecordWrite, "", ENOSPC);
  try {
    Access(fs, {kAccessWrite, 1, "NEW", "DATA"});
    FAIL() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 61);
    EXPECT_EQ(e.subject(), kFile);
  }
  EXPECT_EQ(fs.GetFile(kHostFile), Records(1));
  // The close is counted although the write threw, so a failure does not leave the file open.
  EXPECT_EQ(fs.closeRandomCount(), 1);

  int16_t operation = kAccessRead;
  int16_t number = 1;
  std::string key, data;
  try {
    // Called directly because Access is tied to kFile. A missing file would be created, but a
    // missing directory is not: it gives 76.
    AccessRecordFile(fs, operation, number, kDataWidth, kKeyWidth, key, data, "C:\\NODIR\\R.DAT");
    FAIL() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 76);
    EXPECT_EQ(e.subject(), "C:\\NODIR\\R.DAT");
  }
}

}  // namespace
}  // namespace cw
