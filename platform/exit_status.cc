/*
 * Lays out the exit status rows as help text, wrapping each meaning word by word at 92 columns
 * with every line of it starting in the same column.
 */
#include "platform/exit_status.h"

namespace cw {

namespace {

constexpr size_t kWidth = 92;
constexpr size_t kIndent = 9;

}  // namespace

std::string ExitStatusHelp(std::span<const ExitStatusRow> rows) {
  std::string out = "Exit status:\n";
  for (const ExitStatusRow& row : rows) {
    std::string line = "  " + std::string(row.status);
    // One short of the indent, because each word brings its own leading blank. A status of more
    // than six characters would be cut here.
    line.resize(kIndent - 1, ' ');
    size_t column = line.size();
    std::string_view rest = row.meaning;
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      // The second test lets a word too long for any line stand on its own instead of leaving an
      // empty line before it.
      if (column + 1 + word.size() > kWidth && column > kIndent) {
        out += line + "\n";
        line = std::string(kIndent - 1, ' ');
        column = line.size();
      }
      line += " ";
      line += word;
      column += 1 + word.size();
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace cw
