#include "tools/cwhost/module_list.h"

#include "platform/basic_text.h"
#include "platform/text_file.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

// The installer's marker of its own command line in the module list.
constexpr std::string_view kDoorMarker = "CWRIGHT1";
constexpr std::string_view kDoorProgram = "CWRIGHT1.EXE";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<ModuleEntry> ParseModuleList(std::string_view content) {
  std::vector<std::string> lines = SplitLines(content);
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  std::vector<ModuleEntry> entries;
  for (size_t i = 0; i < lines.size(); i += 2) {
    ModuleEntry entry;
    entry.number = static_cast<int>(entries.size()) + 1;
    entry.commandLine = lines[i];
    if (i + 1 < lines.size()) entry.name = lines[i + 1];
    entries.push_back(std::move(entry));
  }
  return entries;
}

const ModuleEntry& SelectModule(const std::vector<ModuleEntry>& entries, int wanted,
                                std::string_view fileName) {
  const std::string file(fileName);
  if (wanted == 0) {
    for (const ModuleEntry& entry : entries) {
      if (entry.commandLine.find(kDoorMarker) != std::string::npos) return entry;
    }
    throw UsageError(file + " lists no Charmwright entry (no command line holds " +
                     std::string(kDoorMarker) +
                     "): install it with cwsetup, or pick an entry with --module N");
  }
  if (wanted < 1 || static_cast<size_t>(wanted) > entries.size()) {
    throw UsageError(file + " has no entry " + std::to_string(wanted) + ": it lists " +
                     std::to_string(entries.size()) +
                     (entries.size() == 1 ? " entry" : " entries"));
  }
  return entries[static_cast<size_t>(wanted - 1)];
}

ModuleCommand ExpandCommandLine(std::string_view commandLine, int16_t node) {
  const std::string number = NumberText(node);
  std::string line;
  for (const char c : commandLine) {
    if (c == '*') {
      line += number;
    } else {
      line += c;
    }
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.empty()) throw UsageError("the command line is empty");
  ModuleCommand command;
  command.program = words.front();
  command.args.assign(words.begin() + 1, words.end());
  return command;
}

bool NamesDoorProgram(std::string_view dosPath) {
  const size_t cut = dosPath.find_last_of("\\/:");
  const std::string_view last = cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1);
  return UpperCase(last) == kDoorProgram;
}

}  // namespace cw
