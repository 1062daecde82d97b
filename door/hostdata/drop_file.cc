#include "door/hostdata/drop_file.h"

#include <limits>
#include <vector>

#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"

namespace cw {

namespace {

constexpr int64_t kLow16 = std::numeric_limits<int16_t>::min();
constexpr int64_t kHigh16 = std::numeric_limits<int16_t>::max();
constexpr int64_t kLow32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kHigh32 = std::numeric_limits<int32_t>::max();

// The first 14 lines, or error 62 as reading past the end of the file is.
std::vector<std::string> DropLines(std::string_view content, std::string_view fileName) {
  std::vector<std::string> lines = SplitLines(content);
  if (lines.size() < kDropFileLines) throw RuntimeError(kInputPastEnd, std::string(fileName));
  lines.resize(kDropFileLines);
  return lines;
}

bool HoldsYes(std::string_view line) {
  return UpperCase(line).find("YES") != std::string::npos;
}

// Numbers are clamped into their field's range, so that a drop file saying 99999 minutes
// gives 32767 minutes, not a negative number.
DropInfo ParseDropFile(std::string_view content, std::string_view fileName) {
  const std::vector<std::string> lines = DropLines(content, fileName);
  DropInfo drop;
  // Line 1 is the record index counted from 0; its limit leaves room for the 1 added.
  drop.recordNumber = static_cast<int16_t>(WholeNumberValue(lines[0], kLow16 - 1, kHigh16 - 1) + 1);
  drop.ansiEnabled = WholeNumberValue(lines[1], kLow16, kHigh16) > 2;
  drop.ansiRequested = HoldsYes(lines[2]);
  drop.fairy = HoldsYes(lines[3]);
  drop.minutesLeft = static_cast<int16_t>(WholeNumberValue(lines[4], kLow16, kHigh16));
  drop.userFirstName = FixedWidth(lines[6], kDropNameWidth);
  drop.userLastName = FixedWidth(lines[7], kDropNameWidth);
  drop.comPort = static_cast<int16_t>(WholeNumberValue(lines[8], kLow16, kHigh16));
  drop.baudRate = static_cast<int32_t>(WholeNumberValue(lines[9], kLow32, kHigh32));
  drop.lockedBaudRate = static_cast<int32_t>(WholeNumberValue(lines[10], kLow32, kHigh32));
  return drop;
}

std::string RewriteDropFile(std::string_view content, std::string_view fileName, bool fairy,
                            int16_t minutesLeft) {
  std::vector<std::string> lines = DropLines(content, fileName);
  lines[3] = fairy ? "FAIRY YES" : "FAIRY NO";
  lines[4] = NumberText(minutesLeft);
  return JoinLines(lines);
}

}  // namespace

std::string DropFileName(const NodeConfig& config, int16_t nodeNumber) {
  return TrimLeft(TrimRight(config.hostDir) + "INFO." + NumberText(nodeNumber));
}

std::string DropTemporaryFileName(const NodeConfig& config, int16_t nodeNumber) {
  return Trim(config.hostDir) + "INFO$$$$." + NumberText(nodeNumber);
}

void AccessDropFile(FileSystem& files, HostData& host, int16_t mode, int16_t nodeNumber,
                    int16_t minutesLeft) {
  const std::string fileName = DropFileName(host.config, nodeNumber);
  if (mode == 0) {
    host.drop = ParseDropFile(files.ReadFile(fileName), fileName);
  } else if (mode == 1) {
    // The new content is checked and composed before anything is written, then written whole
    // and flushed beside the drop file, and renamed over it in one step: the host finds the
    // old drop file or the new one, never none.
    const std::string temporary = DropTemporaryFileName(host.config, nodeNumber);
    const std::string content =
        RewriteDropFile(files.ReadFile(fileName), fileName, host.drop.fairy, minutesLeft);
    files.WriteFile(temporary, content);
    files.RenameFile(temporary, fileName);
  }
}

}  // namespace cw
