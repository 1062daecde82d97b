#include "tools/cwhost/node_changes.h"

#include <limits>

#include "door/hostdata/drop_file.h"
#include "door/hostdata/player_record.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "tools/cwhost/player_fields.h"

namespace cw {

namespace {

std::optional<std::string> ReadIfThere(FileSystem& files, const std::string& name) {
  try {
    return files.ReadFile(name);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

std::string RecordTitle(const NodeFiles& files) {
  return files.playerFile + " record " + std::to_string(files.recordNumber);
}

void DescribeRecord(const NodeFiles& before, const NodeFiles& after,
                    std::vector<std::string>& out) {
  if (before.recordNumber < 1) {
    out.push_back(before.dropFile + " names no player record");
    return;
  }
  if (!before.record && !after.record) {
    out.push_back(RecordTitle(before) + ": not there, before or after");
    return;
  }
  if (!after.record) {
    out.push_back(RecordTitle(before) + ": gone");
    return;
  }
  const PlayerRecord now = DecodePlayerRecord(*after.record);
  const std::string title =
      RecordTitle(before) + " (" + QuotedText(DerivePlayerName(now.name)) + ")";
  if (!before.record) {
    out.push_back(title + ": new");
    return;
  }
  const std::vector<std::string> changed =
      ShowChangedFields(DecodePlayerRecord(*before.record), now);
  if (changed.empty()) {
    out.push_back(title + ": unchanged");
    return;
  }
  out.push_back(title + ":");
  for (const std::string& line : changed) out.push_back(line);
}

void DescribeDropFile(const NodeFiles& before, const NodeFiles& after,
                      std::vector<std::string>& out) {
  if (!after.dropLines) {
    out.push_back(before.dropFile + (before.dropLines ? ": gone" : ": not there"));
    return;
  }
  if (!before.dropLines) {
    out.push_back(before.dropFile + ": new");
    return;
  }
  const std::vector<std::string>& old = *before.dropLines;
  const std::vector<std::string>& now = *after.dropLines;
  std::vector<std::string> changed;
  for (size_t i = 0; i < old.size() || i < now.size(); ++i) {
    const std::string was = i < old.size() ? QuotedText(old[i]) : "(none)";
    const std::string is = i < now.size() ? QuotedText(now[i]) : "(none)";
    if (was != is) changed.push_back("  line " + std::to_string(i + 1) + "  " + was + " -> " + is);
  }
  if (changed.empty()) {
    out.push_back(before.dropFile + ": unchanged");
    return;
  }
  out.push_back(before.dropFile + ":");
  for (const std::string& line : changed) out.push_back(line);
}

}  // namespace

NodeFiles ReadNodeFiles(FileSystem& files, const NodeConfig& config, int16_t node,
                        int16_t recordNumber) {
  NodeFiles read;
  read.dropFile = DropFileName(config, node);
  read.playerFile = PlayerFilePath(config);
  if (const auto content = ReadIfThere(files, read.dropFile)) read.dropLines = SplitLines(*content);
  read.recordNumber = recordNumber;
  if (read.recordNumber == 0 && read.dropLines && !read.dropLines->empty()) {
    // Line 1 counts records from 0, as the door reads it.
    read.recordNumber = static_cast<int16_t>(
        WholeNumberValue(read.dropLines->front(), -1, std::numeric_limits<int16_t>::max() - 1) + 1);
  }
  if (read.recordNumber < 1) return read;
  const auto content = ReadIfThere(files, read.playerFile);
  const size_t offset = static_cast<size_t>(read.recordNumber - 1) * kPlayerRecordLength;
  if (content && content->size() >= offset + kPlayerRecordLength)
    read.record = content->substr(offset, kPlayerRecordLength);
  return read;
}

std::vector<std::string> DescribeChanges(const NodeFiles& before, const NodeFiles& after) {
  std::vector<std::string> out;
  DescribeRecord(before, after, out);
  DescribeDropFile(before, after, out);
  return out;
}

}  // namespace cw
