// A program's exit statuses, as one list: its --help prints them from it, and its manual
// page and the README tell the same rows (a test holds the three to it).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cw {

struct ExitStatusRow {
  std::string_view status;   // "0", "128+N"
  std::string_view meaning;  // one sentence or more, plain text
};

// The rows as --help shows them: "Exit status:", then each status with its meaning wrapped
// under it, indented.
std::string ExitStatusHelp(std::span<const ExitStatusRow> rows);

}  // namespace cw
