// Files of fixed-length records, each a key part followed by a data part, reached through one
// access operation selected by an operation code. Every call opens the file (creating it
// empty when missing), does one operation and closes it again; nothing is locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace cw {

// Operation codes of AccessRecordFile; 12, like 0 and every other code, selects no operation.
constexpr int16_t kAccessNone = 0;
constexpr int16_t kAccessAppend = 1;
constexpr int16_t kAccessWrite = 2;
constexpr int16_t kAccessUpdateByKey = 3;
constexpr int16_t kAccessRead = 4;
constexpr int16_t kAccessFindByKey = 5;
constexpr int16_t kAccessNext = 6;
constexpr int16_t kAccessFindThenNext = 7;
constexpr int16_t kAccessPrevious = 8;
constexpr int16_t kAccessFindThenPrevious = 9;
constexpr int16_t kAccessFirst = 10;
constexpr int16_t kAccessLast = 11;

// Statuses that AccessRecordFile leaves in its operation argument.
constexpr int16_t kRecordDone = 30;
constexpr int16_t kRecordKeyNotFound = 31;
constexpr int16_t kRecordOutsideFile = 32;
constexpr int16_t kRecordFileEmpty = 33;

// Performs `operation` on the record file `fileName` and leaves the status in `operation`
// (unchanged for codes that select no operation). `recordNumber` counts from 1; operations 1,
// 6, 8, 10 and 11 move it, and it stays moved whatever the status. Reads fill `key` and `data`
// with the whole key and data parts; a read that finds nothing leaves them as passed in.
//
// Choices of this implementation:
//  - a key or data text shorter than its part is padded with blanks, a longer one is cut;
//  - a record number below 1 is outside the file: operations 2 and 4 (and 6 and 8 when the
//    moved number is below 1) read and write nothing and report status 32; so does operation
//    8 when the moved number still lies past the last record, instead of reading a record
//    that is not there;
//  - a record cut short by the end of the file reads as if filled with zero bytes;
//  - record numbers are 16-bit: the record count stops at 32767, a moved number stops at the
//    16-bit limits, and an append to a file of 32767 records fails with error 5 instead of
//    wrapping around.
// File-system failures throw RuntimeError naming the file; key or data widths below 0, or a
// record length of 0, are error 5.
void AccessRecordFile(FileSystem& files, int16_t& operation, int16_t& recordNumber,
                      int16_t dataWidth, int16_t keyWidth, std::string& key, std::string& data,
                      std::string_view fileName);

// The record count of a file of `fileLength` bytes as every operation computes it: the length
// divided by the record length, taken to the nearest whole number (halves to the even
// number), and never above 32767.
int64_t RecordCount(int64_t fileLength, int64_t recordLength);

}  // namespace cw
