/*
 * Checks the translation between a 236-byte player record and its fields, the name derived for
 * display, and the access to one record in the player file. FullRecord builds a record with Put
 * and PutText; decoding it tests the offsets, and encoding the result must return the same bytes,
 * those of the carried fields included. AccessPlayerRecord ties this together: the drop file's
 * record number picks the record in the host directory's PLAYER.DAT, a mode chooses reading or
 * writing, and HostData holds the outcome.
 */
#include "door/hostdata/player_record.h"

#include <gtest/gtest.h>

#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {
namespace {

// Bytes of a literal, its zero bytes included.
template <size_t N>
void Put(std::string& record, size_t offset, const char (&bytes)[N]) {
  // N counts the literal's closing zero, so N - 1 bytes are copied; replacing as many bytes as are
  // written keeps the record's length and the later offsets.
  record.replace(offset, N - 1, bytes, N - 1);
}

// A text takes capacity + 1 bytes: the count of its characters, then the characters filled with
// blanks. The name, at offset 0 with capacity 20, thus ends at 20 and the next field starts at 21.
// The text must fit the capacity, as the count is taken from its full size.
void PutText(std::string& record, size_t offset, size_t capacity, std::string_view text) {
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, capacity, FixedWidth(text, capacity));
}

// A record with every field set, each number to a value of its own, texts filled with blanks
// after their characters, so that it goes back to the file byte for byte.
std::string FullRecord() {
  std::string r(kPlayerRecordLength, '\0');
  PutText(r, 0, 20, "`2Sir `0Bob");
  PutText(r, 21, 50, "Said hello");
  // Numbers are stored low byte first, negative ones in two's complement: \x34\x12 is 0x1234 here,
  // and \xFB\xFF at 105 is -5.
  Put(r, 72, "\x34\x12");
  Put(r, 74, "\x01\x00\xFF\xFF");
  Put(r, 78, "\x00\x80");
  Put(r, 80, "\xFF\x7F");
  PutText(r, 82, 20, "Short Sword");
  Put(r, 103, "\x03\x00");
  Put(r, 105, "\xFB\xFF");
  Put(r, 107, "\x04\x00");
  Put(r, 109, "\xFE\xFF\xFF\xFF");
  Put(r, 113, "\x78\x56\x34\x12");
  // Seven 16-bit numbers in a row: defense, strength and charm, the pair at 123, the level at 127
  // and the one at 129.
  Put(r, 117, "\x0A\x00\x0B\x00\x0C\x00\x0D\x00\x0E\x00\x03\x00\x0F\x00");
  PutText(r, 131, 20, "Leather");
  Put(r, 152, "\x10\x00\xAA\xBB\x11\x00");
  Put(r, 158, "\xFF\xFF\xFF\x7F");
  Put(r, 162, "\x05\xCC\x12\x00\x13\x00\x14\x00\xDD\x15\x00");
  PutText(r, 173, 5, "abc");
  Put(r, 179, "\xEE\x02\x00");
  PutText(r, 182, 25, "Twenty-five at most");
  Put(r, 208, "\x16\x00\x17\x00\x18\x00");
  Put(r, 214, "\x01\x02\x03\x04\x05\x06\x07\x19\x00");
  Put(r, 223, "\x00\x00\x00\x80");
  // The two numbers end at 230, and the five bytes from 231 fill the record to its last byte, 235.
  Put(r, 227, "\x1A\x00\x1B\x00\xF1\xF2\xF3\xF4\xF5");
  return r;
}

TEST(DecodePlayerRecord, ReadsEveryFieldAtItsOffset) {
  const PlayerRecord p = DecodePlayerRecord(FullRecord());
  EXPECT_EQ(p.name, "`2Sir `0Bob         ");
  EXPECT_EQ(p.carried21, FixedWidth("Said hello", 50));
  EXPECT_EQ(p.hitPoints, 0x1234);
  EXPECT_EQ(p.carried74, (std::array<int16_t, 2>{1, -1}));
  EXPECT_EQ(p.hitPointsMax, -32768);
  EXPECT_EQ(p.carried80, 32767);
  EXPECT_EQ(p.weapon, "Short Sword         ");
  EXPECT_EQ(p.carried103, 3);
  EXPECT_EQ(p.forestFights, -5);
  EXPECT_EQ(p.humanFights, 4);
  EXPECT_EQ(p.gold, -2);
  EXPECT_EQ(p.bankGold, 0x12345678);
  EXPECT_EQ(p.defense, 10);
  EXPECT_EQ(p.strength, 11);
  EXPECT_EQ(p.charm, 12);
  EXPECT_EQ(p.carried123, (std::array<int16_t, 2>{13, 14}));
  EXPECT_EQ(p.level, 3);
  EXPECT_EQ(p.carried129, 15);
  EXPECT_EQ(p.armour, "Leather             ");
  EXPECT_EQ(p.carried152, 16);
  EXPECT_EQ(p.carried154, (std::array<uint8_t, 2>{0xAA, 0xBB}));
  EXPECT_EQ(p.gems, 17);
  EXPECT_EQ(p.experience, 2147483647);
  EXPECT_EQ(p.sex, 5);
  EXPECT_EQ(p.carried163, 0xCC);
  EXPECT_EQ(p.carried164, 18);
  EXPECT_EQ(p.timesLaid, 19);
  EXPECT_EQ(p.carried168, 20);
  EXPECT_EQ(p.carried170, 0xDD);
  EXPECT_EQ(p.carried171, 21);
  EXPECT_EQ(p.carried173, "abc  ");
  EXPECT_EQ(p.carried179, 0xEE);
  EXPECT_EQ(p.horse, 2);
  EXPECT_EQ(p.carried182, FixedWidth("Twenty-five at most", 25));
  EXPECT_EQ(p.carried208, 22);
  EXPECT_EQ(p.children, 23);
  EXPECT_EQ(p.carried212, 24);
  EXPECT_EQ(p.carried214, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(p.carried221, 25);
  EXPECT_EQ(p.carried223, INT32_MIN);
  EXPECT_EQ(p.carried227, (std::array<int16_t, 2>{26, 27}));
  EXPECT_EQ(p.carried231, (std::array<uint8_t, 5>{0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));
}

TEST(EncodePlayerRecord, WritesARecordReadBackByteForByte) {
  // Comparing whole records also shows a carried byte that got lost on the way, even where no test
  // uses its field.
  EXPECT_EQ(EncodePlayerRecord(DecodePlayerRecord(FullRecord())), FullRecord());
}

TEST(EncodePlayerRecord, BlanksWhatFollowsATextAndCountsNoTrailingBlanks) {
  std::string record = FullRecord();
  // The 11 characters take offsets 1 to 11, so 12 is the first byte that the count leaves out. The
  // escape \xFF ends before j, which is no hex digit.
  Put(record, 12, "\x01\xFFjunk");  // after the 11 characters of the name
  // A count of 14 takes in three blanks; encoding brings it back to 11, as FullRecord has it.
  Put(record, 82, "\x0E");          // "Short Sword" and three of its filling blanks
  Put(record, 174, "abc\x01\x02");  // capacity 5, length 3
  EXPECT_EQ(EncodePlayerRecord(DecodePlayerRecord(record)), FullRecord());
}

TEST(DecodePlayerRecord, TakesNoMoreCharactersThanTheCapacity) {
  std::string record = FullRecord();
  PutText(record, 0, 20, "Sir Bob the Bold    ");  // 20 characters, 4 of them trailing blanks
  // A count of 25 would run into the next field at 21, so decoding stops at 20 characters.
  // Encoding then counts 16, leaving out the four trailing blanks.
  record[0] = 25;
  const PlayerRecord p = DecodePlayerRecord(record);
  EXPECT_EQ(p.name, "Sir Bob the Bold    ");
  EXPECT_EQ(EncodePlayerRecord(p)[0], 16);
}

// Taken as a signed byte, 255 would come out as -1.
TEST(DecodePlayerRecord, ReadsSexAsAnUnsignedByte) {
  for (uint8_t sex : {5, 0, 1, 255}) {
    std::string record = FullRecord();
    record[162] = static_cast<char>(sex);
    EXPECT_EQ(DecodePlayerRecord(record).sex, sex);
  }
}

// Each backtick goes together with the character after it, and the ends are trimmed afterwards. In
// the first case `2 and `0 go, which leaves "Sir Bob" and nine blanks for the trim; the blank
// inside the name stays.
TEST(DerivePlayerName, DropsColourCodesAndSurroundingBlanks) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"`2Sir `0Bob         ", "Sir Bob"},
      {"  Bob  ", "Bob"},
      {"Bob`", "Bob"},  // a backtick at the very end goes alone
      {"``x", "x"},     // the second backtick is the first one's colour character
      {"`", ""},
      {"`  Al", "Al"},            // the blank after the backtick goes with it, then the trim
      {"Bob \x84`", "Bob \x84"},  // other bytes stay as they are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DerivePlayerName(c.stored), c.shown) << c.stored;
  }
}

// Only trailing blanks go: the leading one in the second path belongs to the directory as the
// configuration holds it.
TEST(PlayerFilePath, AppendsTheNameToTheHostDirectoryWithoutItsFillingBlanks) {
  EXPECT_EQ(PlayerFilePath({FixedWidth("C:\\LORD\\", 31), ""}), "C:\\LORD\\PLAYER.DAT");
  EXPECT_EQ(PlayerFilePath({FixedWidth(" c:\\lord\\", 31), ""}), " c:\\lord\\PLAYER.DAT");
}

class AccessPlayerRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.SetDrive('C', "/c");
    host.config.hostDir = FixedWidth("C:\\LORD\\", 31);
  }
  MemoryFileSystem fs;
  HostData host;
};

TEST_F(AccessPlayerRecordTest, ReadsTheDropFilesRecordAndWritesItBackInPlace) {
  const std::string first(kPlayerRecordLength, 'a');
  const std::string last(kPlayerRecordLength, 'z');
  fs.PutFile("/c/LORD/PLAYER.DAT", first + FullRecord() + last);
  host.drop.recordNumber = 2;
  // Mode 2 reads and mode 1 writes; 30 means done. Record 2 starts at byte 236, and the neighbours
  // of a's and z's would show an access that is misplaced.
  EXPECT_EQ(AccessPlayerRecord(fs, host, 2), 30);
  EXPECT_EQ(host.PlayerName, "Sir Bob");
  EXPECT_EQ(host.player.gold, -2);

  host.player.gold = 7;
  EXPECT_EQ(AccessPlayerRecord(fs, host, 1), 30);
  std::string changed = FullRecord();
  Put(changed, 109, "\x07\x00\x00\x00");
  EXPECT_EQ(fs.GetFile("/c/LORD/PLAYER.DAT"), first + changed + last);
  // Each access opens the file and closes it again, so no handle stays open between the read and
  // the write.
  EXPECT_EQ(fs.openRandomCount(), 2);
  EXPECT_EQ(fs.closeRandomCount(), 2);
}

TEST_F(AccessPlayerRecordTest, AReadOutsideTheFileIsToldApartAndChangesNothing) {
  struct Case {
    const char* what;
    std::string content;
    int16_t recordNumber;
  };
  const Case cases[] = {
      {"past the end", FullRecord() + FullRecord(), 3},
      {"empty file", "", 1},
      {"record 0", FullRecord(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs.PutFile("/c/LORD/PLAYER.DAT", c.content);
    HostData before;
    before.config = host.config;
    before.drop.recordNumber = c.recordNumber;
    before.PlayerName = "unchanged";
    // Starting as a copy of before, it shows below whether the failed read touched the player or
    // the name.
    HostData after = before;
    EXPECT_EQ(AccessPlayerRecord(fs, after, 2), 32);
    EXPECT_EQ(after.player, before.player);
    EXPECT_EQ(after.PlayerName, "unchanged");
    EXPECT_EQ(fs.GetFile("/c/LORD/PLAYER.DAT"), c.content);
    // Writing allows more than reading: record 3 of a two-record file and record 1 of an empty one
    // make the file longer and give 30. Only the number below 1 gives 32.
    EXPECT_EQ(AccessPlayerRecord(fs, after, 1), c.recordNumber < 1 ? 32 : 30);
  }
}

TEST_F(AccessPlayerRecordTest, OtherModesDoNothing) {
  fs.PutFile("/c/LORD/PLAYER.DAT", FullRecord());
  host.drop.recordNumber = 1;
  EXPECT_EQ(AccessPlayerRecord(fs, host, 0), 0);
  EXPECT_EQ(AccessPlayerRecord(fs, host, 3), 0);
  EXPECT_EQ(fs.openRandomCount(), 0);
  EXPECT_EQ(host.PlayerName, "");
}

}  // namespace
}  // namespace cw
