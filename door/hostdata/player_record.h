// The caller's record in the host game's player file PLAYER.DAT: 236-byte records without a
// header, each a 21-byte key part (the name) and a 215-byte data part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/hostdata/node_config.h"
#include "platform/file_system.h"

namespace cw {

constexpr int16_t kPlayerKeyWidth = 21;
constexpr int16_t kPlayerDataWidth = 215;
constexpr size_t kPlayerRecordLength = 236;

// Every field of the record. Texts are held at their full capacity, filled with blanks after
// their characters. The carriedNNN fields (named by their offset in the record) are neither
// shown nor changed; they are kept so that the record goes back to the file as it came.
struct PlayerRecord {
  std::string name = std::string(20, ' ');  // may hold the host's backtick colour codes
  std::string carried21 = std::string(50, ' ');
  int16_t hitPoints = 0;
  std::array<int16_t, 2> carried74{};
  int16_t hitPointsMax = 0;
  int16_t carried80 = 0;
  std::string weapon = std::string(20, ' ');
  int16_t carried103 = 0;
  int16_t forestFights = 0;
  int16_t humanFights = 0;
  int32_t gold = 0;
  int32_t bankGold = 0;
  int16_t defense = 0;
  int16_t strength = 0;
  int16_t charm = 0;
  std::array<int16_t, 2> carried123{};
  int16_t level = 0;
  int16_t carried129 = 0;
  std::string armour = std::string(20, ' ');
  int16_t carried152 = 0;
  std::array<uint8_t, 2> carried154{};
  int16_t gems = 0;
  int32_t experience = 0;
  uint8_t sex = 0;  // 5 is a female player; any other value a male one
  uint8_t carried163 = 0;
  int16_t carried164 = 0;
  int16_t timesLaid = 0;
  int16_t carried168 = 0;
  uint8_t carried170 = 0;
  int16_t carried171 = 0;
  std::string carried173 = std::string(5, ' ');
  uint8_t carried179 = 0;
  int16_t horse = 0;  // only 1 means a horse
  std::string carried182 = std::string(25, ' ');
  int16_t carried208 = 0;
  int16_t children = 0;
  int16_t carried212 = 0;
  std::array<uint8_t, 7> carried214{};
  int16_t carried221 = 0;
  int32_t carried223 = 0;
  std::array<int16_t, 2> carried227{};
  std::array<uint8_t, 5> carried231{};

  bool operator==(const PlayerRecord&) const = default;
};

// Calls `visit` for every field in the order of the record, with its name and its offset:
// visit.Text(name, offset, capacity, text), visit.Int16(name, offset, value),
// visit.Int32(name, offset, value), visit.Byte(name, offset, value). `Record` is PlayerRecord
// or const PlayerRecord. The one description of the layout, for decoding, encoding and
// showing a record.
template <class Record, class Visitor>
void VisitPlayerFields(Record& r, Visitor&& visit) {
  visit.Text("name", 0, 20, r.name);
  visit.Text("carried21", 21, 50, r.carried21);
  visit.Int16("hitPoints", 72, r.hitPoints);
  visit.Int16("carried74[0]", 74, r.carried74[0]);
  visit.Int16("carried74[1]", 76, r.carried74[1]);
  visit.Int16("hitPointsMax", 78, r.hitPointsMax);
  visit.Int16("carried80", 80, r.carried80);
  visit.Text("weapon", 82, 20, r.weapon);
  visit.Int16("carried103", 103, r.carried103);
  visit.Int16("forestFights", 105, r.forestFights);
  visit.Int16("humanFights", 107, r.humanFights);
  visit.Int32("gold", 109, r.gold);
  visit.Int32("bankGold", 113, r.bankGold);
  visit.Int16("defense", 117, r.defense);
  visit.Int16("strength", 119, r.strength);
  visit.Int16("charm", 121, r.charm);
  visit.Int16("carried123[0]", 123, r.carried123[0]);
  visit.Int16("carried123[1]", 125, r.carried123[1]);
  visit.Int16("level", 127, r.level);
  visit.Int16("carried129", 129, r.carried129);
  visit.Text("armour", 131, 20, r.armour);
  visit.Int16("carried152", 152, r.carried152);
  visit.Byte("carried154[0]", 154, r.carried154[0]);
  visit.Byte("carried154[1]", 155, r.carried154[1]);
  visit.Int16("gems", 156, r.gems);
  visit.Int32("experience", 158, r.experience);
  visit.Byte("sex", 162, r.sex);
  visit.Byte("carried163", 163, r.carried163);
  visit.Int16("carried164", 164, r.carried164);
  visit.Int16("timesLaid", 166, r.timesLaid);
  visit.Int16("carried168", 168, r.carried168);
  visit.Byte("carried170", 170, r.carried170);
  visit.Int16("carried171", 171, r.carried171);
  visit.Text("carried173", 173, 5, r.carried173);
  visit.Byte("carried179", 179, r.carried179);
  visit.Int16("horse", 180, r.horse);
  visit.Text("carried182", 182, 25, r.carried182);
  visit.Int16("carried208", 208, r.carried208);
  visit.Int16("children", 210, r.children);
  visit.Int16("carried212", 212, r.carried212);
  static const char* const kBytes214[] = {"carried214[0]", "carried214[1]", "carried214[2]",
                                          "carried214[3]", "carried214[4]", "carried214[5]",
                                          "carried214[6]"};
  for (size_t i = 0; i < r.carried214.size(); ++i) {
    visit.Byte(kBytes214[i], 214 + i, r.carried214[i]);
  }
  visit.Int16("carried221", 221, r.carried221);
  visit.Int32("carried223", 223, r.carried223);
  visit.Int16("carried227[0]", 227, r.carried227[0]);
  visit.Int16("carried227[1]", 229, r.carried227[1]);
  static const char* const kBytes231[] = {"carried231[0]", "carried231[1]", "carried231[2]",
                                          "carried231[3]", "carried231[4]"};
  for (size_t i = 0; i < r.carried231.size(); ++i) {
    visit.Byte(kBytes231[i], 231 + i, r.carried231[i]);
  }
}

// Decodes a whole record (bytes missing at its end read as zero). A text takes as many of
// its characters as its length byte says, never more than its capacity, filled with blanks.
PlayerRecord DecodePlayerRecord(std::string_view record);

// The 236 bytes of a record: numbers as held, each text as a length byte (its characters
// without trailing blanks) followed by its full capacity of characters.
std::string EncodePlayerRecord(const PlayerRecord& record);

// The name as the program shows it: each backtick is dropped with the character after it (a
// backtick at the very end alone), then the blanks around what is left.
std::string DerivePlayerName(std::string_view name);

// The player file of the host directory: hostDir without its trailing blanks + "PLAYER.DAT".
std::string PlayerFilePath(const NodeConfig& config);

// Reads record `recordNumber` of the player file `fileName` into `record`. Returns the
// record-file status: 30 when read, 32 when the number lies outside the file (an empty file
// included), in which case `record` is left as it was.
int16_t ReadPlayerRecord(FileSystem& files, std::string_view fileName, int16_t recordNumber,
                         PlayerRecord& record);

// Writes `record` as record `recordNumber`, leaving every other record as it is. Returns 30,
// or 32 without writing for a number below 1.
int16_t WritePlayerRecord(FileSystem& files, std::string_view fileName, int16_t recordNumber,
                          const PlayerRecord& record);

struct HostData;

// The modes of AccessPlayerRecord.
inline constexpr int16_t kWritePlayerRecord = 1;
inline constexpr int16_t kReadPlayerRecord = 2;

// Mode 2 reads the record host.drop.recordNumber of the host's player file into host.player
// and derives host.PlayerName; mode 1 writes host.player back there. Returns the record-file
// status (30 done, 32 no such record; nothing is read or changed then), or 0 for any other
// mode, which does nothing. File-system failures throw RuntimeError naming the file.
int16_t AccessPlayerRecord(FileSystem& files, HostData& host, int16_t mode);

}  // namespace cw
