// The host's module list 3RDPARTY.DAT as a host game reads it to start a module: entries of
// two lines, the command line that starts the module and the name its menu shows. Only the
// finding and taking apart is here; running the command is cwhost start's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace cw {

struct ModuleEntry {
  int number = 0;           // counted from 1 in the order of the file
  std::string commandLine;  // as the file holds it, "*" standing for the node number
  std::string name;         // the second line; empty when the file ends after a command line
  bool cut = false;         // the command line is longer than kLineLimit and was cut there
};

// Reads the module list `path` line by line, its lines taken two by two, and returns entry
// `wanted` (from 1) or, when `wanted` is 0, the first whose command line holds the
// installer's marker kProgramMarker (anywhere in the line, whatever its length). Empty lines
// after the last entry (an editor's trailing line ends) make no entry. Throws UsageError,
// naming the file, when there is no such entry, and RuntimeError when it cannot be read.
ModuleEntry FindModule(FileSystem& files, std::string_view path, int wanted);

struct ModuleCommand {
  std::string program;            // a DOS path, as the line names it
  std::vector<std::string> args;  // the rest of the line, split at blanks
};

// A command line as a host runs it for a caller on `node`: every "*" replaced by the node
// number in decimal, the first blank-separated word the program, each further word one
// argument (a DOS command line knows no quoting). Throws UsageError for a line with no
// program in it.
ModuleCommand ExpandCommandLine(std::string_view commandLine, int16_t node);

// Whether a DOS path names the door's classic program CWRIGHT1.EXE (in any letter case), which
// the installer registers and which on Linux is cwright1.
bool NamesDoorProgram(std::string_view dosPath);

}  // namespace cw
