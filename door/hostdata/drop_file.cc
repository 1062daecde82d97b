#include "door/hostdata/drop_file.h"

#include <cerrno>
#include <limits>

#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/file_failure.h"
#include "platform/file_replacement.h"
#include "platform/text_file.h"

namespace cw {

namespace {

constexpr int64_t kLow16 = std::numeric_limits<int16_t>::min();
constexpr int64_t kHigh16 = std::numeric_limits<int16_t>::max();
constexpr int64_t kLow32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kHigh32 = std::numeric_limits<int32_t>::max();

// Reads the fourteen lines one at a time (error 62 when there are fewer), keeping of each
// what its field needs: one line of kLineLimit bytes at most is held, whatever the file's
// size. Lines 3 and 4 are searched for YES whole, however long they are. Numbers are
// clamped into their field's range, so that a drop file saying 99999 minutes gives 32767
// minutes, not a negative number.
DropInfo ParseDropFile(LineReader& reader) {
  DropInfo drop;
  TextSearch yes("YES", true);
  for (int number = 1; number <= kDropFileLines; ++number) {
    yes.Reset();
    const std::string line = reader.ReadLine(number == 3 || number == 4 ? yes.Sink() : nullptr);
    switch (number) {
      case 1:
        drop.recordIndex = RecordIndexValue(line);
        drop.recordNumber = RecordNumberOfIndex(drop.recordIndex);
        break;
      case 2:
        drop.ansiEnabled = WholeNumberValue(line, kLow16, kHigh16) > 2;
        break;
      case 3:
        drop.ansiRequested = yes.found();
        break;
      case 4:
        drop.fairy = yes.found();
        break;
      case 5:
        drop.minutesLeft = static_cast<int16_t>(WholeNumberValue(line, kLow16, kHigh16));
        break;
      case 7:
        drop.userFirstName = FixedWidth(line, kDropNameWidth);
        break;
      case 8:
        drop.userLastName = FixedWidth(line, kDropNameWidth);
        break;
      case 9:
        drop.comPort = static_cast<int16_t>(WholeNumberValue(line, kLow16, kHigh16));
        break;
      case 10:
        drop.baudRate = static_cast<int32_t>(WholeNumberValue(line, kLow32, kHigh32));
        break;
      case 11:
        drop.lockedBaudRate = static_cast<int32_t>(WholeNumberValue(line, kLow32, kHigh32));
        break;
      default:
        break;  // not interpreted
    }
  }
  return drop;
}

// Copies the first fourteen lines of the drop file as it stands into the temporary file,
// every byte of each line whatever its length, with lines 4 and 5 replaced, then puts the
// temporary file in its place.
void RewriteDropFile(FileSystem& files, const std::string& fileName, const std::string& temporary,
                     bool fairy, int16_t minutesLeft) {
  const std::unique_ptr<Replacement> replacement = files.BeginReplace(fileName, temporary);
  InputFile* old = replacement->previous();
  if (old == nullptr) ThrowSystemError(ENOENT, fileName, replacement->hostPath());
  LineReader reader(*old);
  const ByteSink copy = [&](std::string_view piece) { replacement->Write(piece); };
  for (int number = 1; number <= kDropFileLines; ++number) {
    if (number == 4) {
      reader.ReadLine();
      replacement->Write(fairy ? "FAIRY YES" : "FAIRY NO");
    } else if (number == 5) {
      reader.ReadLine();
      replacement->Write(NumberText(minutesLeft));
    } else {
      reader.ReadLine(copy);
    }
    replacement->Write("\r\n");
  }
  replacement->Commit();
}

}  // namespace

int64_t RecordIndexValue(std::string_view line) {
  // 2^53: the largest whole numbers a number read from text holds exactly.
  constexpr int64_t kExactLimit = int64_t{1} << 53;
  return WholeNumberValue(line, -kExactLimit, kExactLimit);
}

int16_t RecordNumberOfIndex(int64_t recordIndex) {
  if (recordIndex < 0 || recordIndex > kHighestRecordIndex) return 0;
  return static_cast<int16_t>(recordIndex + 1);
}

std::string DropFileName(const NodeConfig& config, int16_t nodeNumber) {
  return TrimLeft(TrimRight(config.hostDir) + "INFO." + NumberText(nodeNumber));
}

std::string DropTemporaryFileName(const NodeConfig& config, int16_t nodeNumber) {
  return Trim(config.hostDir) + "INFO$$$$." + NumberText(nodeNumber);
}

void AccessDropFile(FileSystem& files, HostData& host, int16_t mode, int16_t nodeNumber,
                    int16_t minutesLeft) {
  const std::string fileName = DropFileName(host.config, nodeNumber);
  if (mode == kReadDropFile) {
    LineReader reader = OpenTextFile(files, fileName);
    host.drop = ParseDropFile(reader);
  } else if (mode == kRewriteDropFile) {
    RewriteDropFile(files, fileName, DropTemporaryFileName(host.config, nodeNumber),
                    host.drop.fairy, minutesLeft);
  }
}

}  // namespace cw
