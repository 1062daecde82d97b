#include "tools/cwhost/module_list.h"

#include <optional>

#include "platform/basic_text.h"
#include "platform/text_file.h"
#include "setup/module_entry.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

// The program the installer registers; on Linux it is cwright1.
constexpr std::string_view kDoorProgram = "CWRIGHT1.EXE";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string EntryCount(int64_t entries) {
  return std::to_string(entries) + (entries == 1 ? " entry" : " entries");
}

}  // namespace

ModuleEntry FindModule(FileSystem& files, std::string_view path, int wanted) {
  LineReader reader = OpenTextFile(files, path);
  TextSearch marker(kProgramMarker, false);
  std::optional<ModuleEntry> found;
  // Lines up to the last one that is not blank: the entries the file lists.
  int64_t listed = 0;
  std::string line;
  for (;;) {
    const bool commandLine = reader.lineNumber() % 2 == 0;  // the next line is an odd one
    marker.Reset();
    if (!reader.Next(line, commandLine && !found ? marker.Sink() : ByteSink())) break;
    if (found) {  // the line after the entry's command line is its name
      found->name = line;
      break;
    }
    if (!Trim(line).empty()) listed = reader.lineNumber();
    if (!commandLine) continue;
    const int entry = static_cast<int>((reader.lineNumber() + 1) / 2);
    if (wanted == 0 ? marker.found() : entry == wanted) {
      found = ModuleEntry{entry, line, "", reader.cut()};
    }
  }
  if (found && Trim(found->commandLine).empty() && Trim(found->name).empty()) {
    // Blank lines are an entry only when more of the list follows them.
    while (reader.Next(line)) {
      if (!Trim(line).empty()) return *found;
    }
    found.reset();
  }
  if (found) return *found;
  const std::string file(path);
  if (wanted == 0) {
    throw UsageError(file + " lists no Charmwright entry (no command line holds " +
                     std::string(kProgramMarker) +
                     "): install it with cwsetup, or pick an entry with --module N");
  }
  throw UsageError(file + " has no entry " + std::to_string(wanted) + ": it lists " +
                   EntryCount((listed + 1) / 2));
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
