// Files of fixed-length records, each a key part followed by a data part, reached through one
// access operation selected by an operation code. Every call opens the file (creating it
// empty when missing), does one operation and closes it again; nothing is locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace cw {

// Operation codes of AccessRecordFile.
enum RecordOperation : int16_t {
  kRecordNone = 0,
  kRecordAppend = 1,
  kRecordWrite = 2,
  kRecordUpdateByKey = 3,
  kRecordRead = 4,
  kRecordFindByKey = 5,
  kRecordNext = 6,
  kRecordFindThenNext = 7,
  kRecordPrevious = 8,
  kRecordFindThenPrevious = 9,
  kRecordFirst = 10,
  kRecordLast = 11,  // 12, like 0 and every other code, selects no operation
};

// Statuses that AccessRecordFile leaves in its operation argument.
enum RecordStatus : int16_t {
  kRecordDone = 30,
  kRecordKeyNotFound = 31,
  kRecordOutsideFile = 32,
  kRecordFileEmpty = 33,
};

// Performs `operation` on the record file `fileName` and leaves the status in `operation`
// (unchanged for codes that select no operation). `recordNumber` counts from 1; operations 1,
// 6, 8, 10 and 11 move it, and it stays moved whatever the status. Reads fill `key` and `data`
// with the whole key and data parts; a read that finds nothing leaves them as passed in.
//
// Choices of this implementation:
//  - a key or data text shorter than its part is padded with blanks, a longer one is cut;
//  - a record number below 1 is outside the file: operations 2 and 4 (and 6 and 8 when the
//    moved number is below 1) read and write nothing and report status 32;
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
