/*
 * Takes a snapshot of one node's drop file and player record, and turns two such snapshots into
 * report lines. ReadNodeFiles reads the drop file first, because its first line can supply the
 * number of the record to read next. A file that cannot be opened or read leaves an empty optional
 * instead of ending the command, and DescribeChanges words that as gone, new or not there. File
 * names and the record number in the report come from the earlier snapshot, so both snapshots must
 * be of the same node and record.
 */
#include "tools/cwhost/node_changes.h"

#include <algorithm>
#include <memory>

#include "door/hostdata/drop_file.h"
#include "door/hostdata/player_record.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "tools/cwhost/player_fields.h"

namespace cw {

namespace {

// A missing file and one that cannot be opened give the same empty result; the callers do not tell
// them apart.
std::optional<std::unique_ptr<InputFile>> OpenIfThere(FileSystem& files, const std::string& name) {
  try {
    return files.OpenInput(name);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

// The drop file's lines, the first kHeldDropLines of them held; none when it cannot be read.
void ReadDropLines(FileSystem& files, NodeFiles& read) {
  auto file = OpenIfThere(files, read.dropFile);
  if (!file) return;
  try {
    LineReader reader(std::move(*file));
    std::vector<DropLine> lines;
    std::string line;
    while (reader.Next(line)) {
      // Lines past the limit are still read, since the line count taken after the loop must cover
      // the whole file.
      if (lines.size() < kHeldDropLines) lines.push_back({line, reader.cut()});
    }
    read.dropLines = std::move(lines);
    read.dropLineCount = reader.lineNumber();
  } catch (const RuntimeError&) {
    read.dropLines.reset();
  }
}

// Record `number` (from 1) of the player file, read up to it in pieces; none when the file
// cannot be read or ends before the record does.
std::optional<std::string> ReadRecord(FileSystem& files, const std::string& name, int16_t number) {
  auto file = OpenIfThere(files, name);
  if (!file) return std::nullopt;
  try {
    // The number counts from 1, so record 1 skips nothing and record 3 skips two record lengths.
    // The caller passes only numbers of 1 or more.
    int64_t skip = static_cast<int64_t>(number - 1) * kPlayerRecordLength;
    char buffer[4096];
    while (skip > 0) {
      const size_t n =
          (*file)->Read(buffer, static_cast<size_t>(std::min<int64_t>(skip, sizeof buffer)));
      if (n == 0) return std::nullopt;
      skip -= static_cast<int64_t>(n);
    }
    std::string record(kPlayerRecordLength, '\0');
    size_t have = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the record is full. If
    // the file ends first, the partial record is dropped and the result is none.
    while (have < record.size()) {
      const size_t n = (*file)->Read(record.data() + have, record.size() - have);
      if (n == 0) return std::nullopt;
      have += n;
    }
    return record;
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

std::string RecordTitle(const NodeFiles& files) {
  return files.playerFile + " record " + std::to_string(files.recordNumber);
}

// The order of the tests matters: the record is decoded only once it is known to be there after
// the run, and the old one only once both are.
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
  // The title shows the name as it stands after the run, so a renamed player appears under the new
  // name.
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
  const std::vector<DropLine>& old = *before.dropLines;
  const std::vector<DropLine>& now = *after.dropLines;
  auto shown = [](const std::vector<DropLine>& lines, size_t i) -> std::string {
    if (i >= lines.size()) return "(none)";
    return QuotedText(lines[i].text) + (lines[i].cut ? "..." : "");
  };
  std::vector<std::string> changed;
  // Lines are compared by position, up to the longer list. A line inserted at the top therefore
  // shows up as several changes: A, B becoming X, A, B gives A -> X, B -> A and (none) -> B.
  for (size_t i = 0; i < old.size() || i < now.size(); ++i) {
    if (i < old.size() && i < now.size() && old[i] == now[i]) continue;
    changed.push_back("  line " + std::to_string(i + 1) + "  " + shown(old, i) + " -> " +
                      shown(now, i));
  }
  // Growth beyond the held lines shows only here: from 70 lines to 72 with the first 64 equal,
  // this is the one line reported.
  if (before.dropLineCount != after.dropLineCount) {
    changed.push_back("  lines  " + std::to_string(before.dropLineCount) + " -> " +
                      std::to_string(after.dropLineCount));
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
  ReadDropLines(files, read);
  read.recordNumber = recordNumber;
  // A drop file that is there but empty has no first line to read, so the number stays 0 and no
  // record is read.
  if (read.recordNumber == 0 && read.dropLines && !read.dropLines->empty()) {
    // Line 1 counts records from 0, as the door reads it.
    read.recordNumber = RecordNumberOfIndex(RecordIndexValue(read.dropLines->front().text));
  }
  if (read.recordNumber >= 1) read.record = ReadRecord(files, read.playerFile, read.recordNumber);
  return read;
}

std::vector<std::string> DescribeChanges(const NodeFiles& before, const NodeFiles& after) {
  std::vector<std::string> out;
  DescribeRecord(before, after, out);
  DescribeDropFile(before, after, out);
  return out;
}

}  // namespace cw
