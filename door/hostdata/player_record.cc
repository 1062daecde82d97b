/*
 * Converts the caller's player record between its bytes on disk and PlayerRecord, and moves it in
 * and out of the player file. Decoder and Encoder are visitors for VisitPlayerFields, so both
 * directions follow one layout. AccessPlayerRecord takes the directory from host.config and the
 * record number from host.drop, so both must be filled before it is called.
 */
#include "door/hostdata/player_record.h"

#include <algorithm>

#include "door/hostdata/host_data.h"
#include "door/hostdata/record_file.h"
#include "platform/basic_text.h"

namespace cw {

namespace {

// Signed little-endian numbers of `width` bytes, read from a record.
int64_t ReadNumber(std::string_view bytes, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  // Flipping the sign bit and then subtracting it extends the sign of a 2- or 4-byte number: bytes
  // FF FF give 65535, the flip makes that 32767, and less 32768 it is -1.
  const uint64_t sign = uint64_t{1} << (8 * width - 1);
  return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
}

void WriteNumber(std::string& bytes, size_t offset, size_t width, int64_t value) {
  auto bits = static_cast<uint64_t>(value);
  for (size_t i = 0; i < width; ++i, bits >>= 8) {
    bytes[offset + i] = static_cast<char>(bits & 0xFF);
  }
}

struct Decoder {
  std::string_view bytes;

  void Text(const char*, size_t offset, size_t capacity, std::string& text) const {
    // The length byte is taken as unsigned before the cap, so 200 in a 20-character field means 20
    // and not a negative count.
    const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[offset]), capacity);
    text = FixedWidth(bytes.substr(offset + 1, length), capacity);
  }
  void Int16(const char*, size_t offset, int16_t& value) const {
    value = static_cast<int16_t>(ReadNumber(bytes, offset, 2));
  }
  void Int32(const char*, size_t offset, int32_t& value) const {
    value = static_cast<int32_t>(ReadNumber(bytes, offset, 4));
  }
  void Byte(const char*, size_t offset, uint8_t& value) const {
    value = static_cast<uint8_t>(bytes[offset]);
  }
};

struct Encoder {
  std::string& bytes;

  void Text(const char*, size_t offset, size_t capacity, const std::string& text) const {
    const std::string field = FixedWidth(text, capacity);
    // Counted after the cut to capacity, which is at most 50, so it fits one byte: "Ann" in a
    // 20-character field stores 3, then the letters and 17 blanks.
    bytes[offset] = static_cast<char>(TrimRight(field).size());
    bytes.replace(offset + 1, capacity, field);
  }
  void Int16(const char*, size_t offset, int16_t value) const {
    WriteNumber(bytes, offset, 2, value);
  }
  void Int32(const char*, size_t offset, int32_t value) const {
    WriteNumber(bytes, offset, 4, value);
  }
  void Byte(const char*, size_t offset, uint8_t value) const {
    bytes[offset] = static_cast<char>(value);
  }
};

}  // namespace

PlayerRecord DecodePlayerRecord(std::string_view record) {
  std::string bytes(record.substr(0, kPlayerRecordLength));
  // The visitors index by offset without a bounds check, so a short record must be filled up
  // first.
  bytes.resize(kPlayerRecordLength, '\0');
  PlayerRecord result;
  VisitPlayerFields(result, Decoder{bytes});
  return result;
}

std::string EncodePlayerRecord(const PlayerRecord& record) {
  std::string bytes(kPlayerRecordLength, '\0');
  VisitPlayerFields(record, Encoder{bytes});
  return bytes;
}

std::string DerivePlayerName(std::string_view name) {
  std::string shown;
  // Of two backticks in a row the second counts as the code's character and is dropped too, so no
  // backtick is ever kept.
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '`') {
      ++i;  // the colour code's character goes with it
    } else {
      shown += name[i];
    }
  }
  return Trim(shown);
}

std::string PlayerFilePath(const NodeConfig& config) {
  return TrimRight(config.hostDir) + "PLAYER.DAT";
}

int16_t ReadPlayerRecord(FileSystem& files, std::string_view fileName, int16_t recordNumber,
                         PlayerRecord& record) {
  int16_t status = kAccessRead;
  std::string key;
  std::string data;
  AccessRecordFile(files, status, recordNumber, kPlayerDataWidth, kPlayerKeyWidth, key, data,
                   fileName);
  // Field offsets count from the start of the record, so the two parts are joined before decoding.
  if (status == kRecordDone) record = DecodePlayerRecord(key + data);
  return status;
}

int16_t WritePlayerRecord(FileSystem& files, std::string_view fileName, int16_t recordNumber,
                          const PlayerRecord& record) {
  const std::string bytes = EncodePlayerRecord(record);
  // The 21-byte key is the name's length byte and its 20 characters; both parts have their full
  // width, so the write neither pads nor cuts them.
  std::string key = bytes.substr(0, kPlayerKeyWidth);
  std::string data = bytes.substr(kPlayerKeyWidth);
  int16_t status = kAccessWrite;
  AccessRecordFile(files, status, recordNumber, kPlayerDataWidth, kPlayerKeyWidth, key, data,
                   fileName);
  return status;
}

int16_t AccessPlayerRecord(FileSystem& files, HostData& host, int16_t mode) {
  const std::string fileName = PlayerFilePath(host.config);
  if (mode == kReadPlayerRecord) {
    const int16_t status = ReadPlayerRecord(files, fileName, host.drop.recordNumber, host.player);
    // Derived only after a successful read, so status 32 leaves both the record and the shown name
    // as they were.
    if (status == kRecordDone) host.PlayerName = DerivePlayerName(host.player.name);
    return status;
  }
  if (mode == kWritePlayerRecord)
    return WritePlayerRecord(files, fileName, host.drop.recordNumber, host.player);
  return 0;
}

}  // namespace cw
