// The host's drop file INFO.<node>: fourteen lines that name the caller's record and describe
// the caller's connection and time, read at start-up and written back when the visit saves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/hostdata/node_config.h"
#include "platform/file_system.h"

namespace cw {

constexpr int kDropFileLines = 14;
constexpr size_t kDropNameWidth = 30;

// The highest record index of line 1 that a 16-bit record number can name: record 32767.
constexpr int64_t kHighestRecordIndex = 32766;

struct DropInfo {
  int64_t recordIndex = 0;  // line 1 as read: the caller's record counted from 0
  // 1-based record in PLAYER.DAT; 0 when the index is below 0 or above kHighestRecordIndex,
  // so that a record the door cannot name is never taken for another.
  int16_t recordNumber = 0;
  bool ansiEnabled = false;    // line 2 greater than 2
  bool ansiRequested = false;  // line 3 holds YES
  bool fairy = false;          // line 4 holds YES
  int16_t minutesLeft = 0;
  std::string userFirstName = std::string(kDropNameWidth, ' ');
  std::string userLastName = std::string(kDropNameWidth, ' ');
  int16_t comPort = 0;  // 0 for a local caller
  int32_t baudRate = 0;
  int32_t lockedBaudRate = 0;

  bool operator==(const DropInfo&) const = default;
};

// Line 1's record index as read (kept whole as far as a number is read exactly), and the
// record number it names: the index + 1, or 0 for an index that no 16-bit record number
// names (below 0 or above kHighestRecordIndex).
int64_t RecordIndexValue(std::string_view line);
int16_t RecordNumberOfIndex(int64_t recordIndex);

// hostDir without its trailing blanks, "INFO." and the node number, without leading blanks.
std::string DropFileName(const NodeConfig& config, int16_t nodeNumber);

// The file the rewrite writes first: hostDir without the blanks around it, "INFO$$$$." and
// the node number.
std::string DropTemporaryFileName(const NodeConfig& config, int16_t nodeNumber);

struct HostData;

// The modes of AccessDropFile.
inline constexpr int16_t kReadDropFile = 0;
inline constexpr int16_t kRewriteDropFile = 1;

// Mode 0 reads the node's drop file into host.drop: numbers are read at the start of their
// line, fractions taken to the nearest whole number, and a number too large or too small for
// its field is held at the field's limit instead of wrapping around. The file is read line by
// line, holding one line of kLineLimit bytes at most. Mode 1 rewrites it with host.drop.fairy
// and `minutesLeft` (the minutes the status line shows), copying the other lines byte for byte
// whatever their length, through INFO$$$$.<node> (see file_replacement.h): a failure at any
// step leaves the old drop file or the new one, never none. Any other mode does nothing.
// Failures throw RuntimeError naming the file (53 when the drop file is missing, 62 when it
// has fewer than 14 lines).
void AccessDropFile(FileSystem& files, HostData& host, int16_t mode, int16_t nodeNumber,
                    int16_t minutesLeft);

}  // namespace cw
