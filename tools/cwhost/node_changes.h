// What a module's run changed in a node's host files: the caller's record in PLAYER.DAT and
// the drop file INFO.<node>, read before and after the run and compared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/hostdata/node_config.h"
#include "platform/file_system.h"

namespace cw {

// What is held of a drop file: its first kHeldDropLines lines, kLineLimit bytes of each.
constexpr size_t kHeldDropLines = 64;

struct DropLine {
  std::string text;
  bool cut = false;  // longer than kLineLimit: only its start is held
  bool operator==(const DropLine&) const = default;
};

struct NodeFiles {
  std::string dropFile;  // the DOS names, for the report
  std::string playerFile;
  std::optional<std::vector<DropLine>> dropLines;  // none when the file cannot be read
  int64_t dropLineCount = 0;                       // all its lines, held or not
  int16_t recordNumber = 0;  // from the drop file's line 1 (counted from 0 there); 0 for none
  std::optional<std::string> record;  // the record's bytes, none when it cannot be read
};

// Reads what the host holds for `node` in the host directory of `config`, the drop file line
// by line and the player file up to the record alone, so that little is held whatever the
// files' sizes. The record is the one the drop file names; `recordNumber` other than 0 reads
// that record instead (after the run: the record the run was started for). Nothing is
// created or changed.
NodeFiles ReadNodeFiles(FileSystem& files, const NodeConfig& config, int16_t node,
                        int16_t recordNumber = 0);

// The differences, one report line each: every record field that changed, as cwhost show
// prints it with the old and the new value, and every line of the drop file that changed;
// "unchanged" when nothing did; of a drop file, the lines held are compared, and a change in
// its number of lines is told. Texts from the files have their control bytes escaped.
std::vector<std::string> DescribeChanges(const NodeFiles& before, const NodeFiles& after);

}  // namespace cw
