/*
 * Carries out one operation per call on a file of fixed-length records. AccessRecordFile checks
 * the widths, opens the file, works out the record count once and passes both to Perform, which
 * selects the operation by its code. The helpers reach the file through RecordFile, which turns
 * record numbers into byte offsets, and report a status that finally replaces the operation code
 * in the caller's variable.
 */
#include "door/hostdata/record_file.h"

#include <algorithm>
#include <limits>

#include "platform/basic_text.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

constexpr int64_t kHighestRecord = std::numeric_limits<int16_t>::max();

// Callers add or subtract 1 in 64 bits first, so 32767 + 1 arrives here as 32768 and is held at
// 32767.
int16_t Saturated(int64_t value) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), kHighestRecord));
}

// One open record file and the widths of its parts, for the duration of one call.
struct RecordFile {
  RandomAccessFile& file;
  size_t keyWidth;
  size_t dataWidth;

  size_t length() const { return keyWidth + dataWidth; }
  int64_t Offset(int64_t recordNumber) const {
    // Record 1 starts at byte 0; with 236-byte records, record 3 starts at 472.
    return (recordNumber - 1) * static_cast<int64_t>(length());
  }

  // The whole record, zero bytes standing in for whatever lies past the end of the file.
  std::string Read(int64_t recordNumber) const {
    std::string record = file.ReadAt(Offset(recordNumber), length());
    record.resize(length(), '\0');
    return record;
  }

  void ReadInto(int64_t recordNumber, std::string& key, std::string& data) const {
    const std::string record = Read(recordNumber);
    key = record.substr(0, keyWidth);
    data = record.substr(keyWidth);
  }

  // The record goes to the file in one write, so that no reader sees half of it.
  void Write(int64_t recordNumber, std::string_view key, std::string_view data) const {
    // Both parts are brought to their exact widths, since a longer record would run into the one
    // after it.
    file.WriteAt(Offset(recordNumber), FixedWidth(key, keyWidth) + FixedWidth(data, dataWidth));
  }

  // The first record whose key part equals `key` after both are upper-cased, or 0.
  int64_t Find(int64_t count, std::string_view key) const {
    const std::string wanted = UpperCase(key);
    for (int64_t n = 1; n <= count; ++n) {
      if (UpperCase(Read(n).substr(0, keyWidth)) == wanted) return n;
    }
    return 0;
  }
};

// Reads record `recordNumber` into key and data when it lies inside the file.
int16_t ReadRecord(const RecordFile& records, int64_t count, int16_t recordNumber, std::string& key,
                   std::string& data) {
  // Both limits are tested before anything is read, so key and data keep the caller's values on
  // status 32.
  if (recordNumber < 1 || count < recordNumber) return kRecordOutsideFile;
  records.ReadInto(recordNumber, key, data);
  return kRecordDone;
}

int16_t FindByKey(const RecordFile& records, int64_t count, const std::string& key,
                  std::string& data) {
  const int64_t found = records.Find(count, key);
  if (found == 0) return kRecordKeyNotFound;
  data = records.Read(found).substr(records.keyWidth);
  return kRecordDone;
}

int16_t Next(const RecordFile& records, int64_t count, int16_t& recordNumber, std::string& key,
             std::string& data) {
  recordNumber = Saturated(int64_t{recordNumber} + 1);
  if (count == 0) return kRecordFileEmpty;
  // Stepping past the end goes back to the last record: with 5 records, 5 moves to 6, is set to 5
  // again and gives status 32.
  if (count < recordNumber) {
    recordNumber = static_cast<int16_t>(count);
    return kRecordOutsideFile;
  }
  return ReadRecord(records, count, recordNumber, key, data);
}

int16_t Previous(const RecordFile& records, int64_t count, int16_t& recordNumber, std::string& key,
                 std::string& data) {
  recordNumber = Saturated(int64_t{recordNumber} - 1);
  if (count == 0) return kRecordFileEmpty;
  // Only a step from 1 to 0 is put back to 1. A number already below 1 keeps its new value, and
  // ReadRecord then reports status 32.
  if (recordNumber == 0) {
    recordNumber = 1;
    return kRecordOutsideFile;
  }
  return ReadRecord(records, count, recordNumber, key, data);
}

int16_t Perform(const RecordFile& records, int64_t count, int16_t operation, int16_t& recordNumber,
                std::string& key, std::string& data, std::string_view fileName) {
  switch (operation) {
    case kAccessAppend:
      // Tested before the cast below, so that count + 1 still fits in 16 bits.
      if (count >= kHighestRecord) throw RuntimeError(kIllegalFunctionCall, std::string(fileName));
      recordNumber = static_cast<int16_t>(count + 1);
      records.Write(recordNumber, key, data);
      return kRecordDone;
    case kAccessWrite:
      // There is no upper test: a number above the count is written at its own offset.
      if (recordNumber < 1) return kRecordOutsideFile;
      records.Write(recordNumber, key, data);
      return kRecordDone;
    case kAccessUpdateByKey:
      if (const int64_t found = records.Find(count, key); found != 0) {
        // The key part is written as well, so the stored key takes on the caller's letter case.
        records.Write(found, key, data);
      }
      return kRecordDone;  // also when no record matched
    case kAccessRead:
      return ReadRecord(records, count, recordNumber, key, data);
    case kAccessFindByKey:
      return FindByKey(records, count, key, data);
    case kAccessNext:
      return Next(records, count, recordNumber, key, data);
    case kAccessFindThenNext: {
      const int16_t status = FindByKey(records, count, key, data);
      return status == kRecordDone ? Next(records, count, recordNumber, key, data) : status;
    }
    case kAccessPrevious:
      return Previous(records, count, recordNumber, key, data);
    case kAccessFindThenPrevious: {
      const int16_t status = FindByKey(records, count, key, data);
      return status == kRecordDone ? Previous(records, count, recordNumber, key, data) : status;
    }
    case kAccessFirst:
      recordNumber = 1;
      return count == 0 ? kRecordFileEmpty : ReadRecord(records, count, recordNumber, key, data);
    case kAccessLast:
      // The count never exceeds 32767, so the cast is exact; an empty file leaves the number at 0,
      // while kAccessFirst leaves it at 1.
      recordNumber = static_cast<int16_t>(count);
      return count == 0 ? kRecordFileEmpty : ReadRecord(records, count, recordNumber, key, data);
    default:
      return operation;  // 0, 12 and every other code select no operation
  }
}

}  // namespace

int64_t RecordCount(int64_t fileLength, int64_t recordLength) {
  int64_t count = fileLength / recordLength;
  const int64_t rest = fileLength % recordLength;
  // Comparing twice the rest with the length avoids fractions. With 236-byte records, 590 bytes
  // are 2.5 records and count as 2, while 826 bytes are 3.5 and count as 4.
  if (2 * rest > recordLength || (2 * rest == recordLength && count % 2 == 1)) ++count;
  return std::min(count, kHighestRecord);
}

void AccessRecordFile(FileSystem& files, int16_t& operation, int16_t& recordNumber,
                      int16_t dataWidth, int16_t keyWidth, std::string& key, std::string& data,
                      std::string_view fileName) {
  // Tested before the file is opened, so a bad call does not touch it; a record length of 0 would
  // also make RecordCount divide by zero.
  if (keyWidth < 0 || dataWidth < 0 || keyWidth + dataWidth == 0) {
    throw RuntimeError(kIllegalFunctionCall, std::string(fileName));
  }
  const std::unique_ptr<RandomAccessFile> file = files.OpenRandom(fileName);
  const RecordFile records{*file, static_cast<size_t>(keyWidth), static_cast<size_t>(dataWidth)};
  const int64_t count = RecordCount(file->Length(), static_cast<int64_t>(records.length()));
  // When Perform throws, this assignment does not take place and the caller's operation code stays
  // as it was.
  operation = Perform(records, count, operation, recordNumber, key, data, fileName);
  file->Close();
}

}  // namespace cw
