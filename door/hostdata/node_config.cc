/*
 * Moves the node configuration between its text file and NodeConfig. Directories are normalised on
 * reading only: the file holds trimmed text, while the fields in memory are padded to full width.
 */
#include "door/hostdata/node_config.h"

#include <utility>

#include "platform/basic_text.h"
#include "platform/text_file.h"

namespace cw {

std::string NormaliseConfigDir(std::string_view line) {
  const std::string field = FixedWidth(line, kNodeConfigDirWidth);
  const std::string trimmed = TrimRight(field);
  if (!trimmed.empty() && trimmed.back() == '\\') return field;
  return FixedWidth(UpperCase(Trim(field)) + "\\", kNodeConfigDirWidth);
}

void ReadNodeConfig(FileSystem& files, NodeConfig& config, std::string_view fileName) {
  LineReader reader = OpenTextFile(files, fileName);
  std::string hostDir = NormaliseConfigDir(reader.ReadLine());
  std::string moduleDir = NormaliseConfigDir(reader.ReadLine());
  config = {std::move(hostDir), std::move(moduleDir)};  // nothing changes when a line is missing
}

void WriteNodeConfig(FileSystem& files, std::string_view fileName, std::string_view hostDir,
                     std::string_view moduleDir, std::string_view nonStandardIrq) {
  files.ReplaceFile(fileName, JoinLines({Trim(hostDir), Trim(moduleDir), Trim(nonStandardIrq)}));
}

}  // namespace cw
