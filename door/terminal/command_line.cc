#include "door/terminal/command_line.h"

#include "platform/basic_text.h"
#include "platform/node_config_name.h"

namespace cw {

namespace {

// Where `marker` begins an argument of `text`: at its start or after a blank.
size_t FindArgument(std::string_view text, std::string_view marker) {
  for (size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    if (at == 0 || text[at - 1] == ' ') return at;
  }
  return std::string_view::npos;
}

// The "/N" that gives the node: the first that begins an argument, so that a Linux path may
// hold "/n" ("/srv/bbs/nodes"); on a line without one, the first anywhere, as the classic
// program took it.
size_t FindNodeMarker(std::string_view text) {
  const size_t argument = FindArgument(text, "/N");
  return argument != std::string_view::npos ? argument : text.find("/N");
}

}  // namespace

CommandLineKind ParseCommandLine(TerminalState& s, std::string_view commandLine) {
  const std::string L = TrimLeft(commandLine);
  const std::string U = UpperCase(L);
  s.ModulePath.clear();
  s.ConfigFileName.clear();
  if (L.empty()) return CommandLineKind::kInvalid;
  if (U == "LOCAL") {
    s.NodeNumber = 1;
    s.ConfigFileName = LocalConfigFileName();
    return CommandLineKind::kLocal;
  }

  // Positions count from 1, as in the classic program.
  if (const size_t found = U.find("/CP"); found != std::string::npos) {
    const long p = static_cast<long>(found) + 1;
    const long count = static_cast<long>(L.size()) - p - 3;  // drops the line's last character
    const std::string rest =
        count > 0 ? L.substr(static_cast<size_t>(p + 2), static_cast<size_t>(count)) : "";
    // The path ends at a capital "/N", in the line as passed: the first that begins an
    // argument, else the first of all, as the classic program looked for it.
    const size_t blank = rest.find(" /N");
    const size_t slashN = blank != std::string::npos ? blank + 1 : rest.find("/N");
    const long keep = slashN == std::string::npos ? -1 : static_cast<long>(slashN) + 1 - 2;
    if (keep < 0) return CommandLineKind::kInvalid;  // nothing marks the end of the path
    s.ModulePath = rest.substr(0, static_cast<size_t>(keep));
  }
  if (const size_t found = FindNodeMarker(U); found != std::string::npos) {
    // A node number of three digits or more would read as another node's (/N100 as 10).
    const size_t digitsAt = L.find_first_not_of(' ', found + 2);
    if (digitsAt != std::string::npos) {
      const size_t digitsEnd = L.find_first_not_of("0123456789", digitsAt);
      const size_t digits = (digitsEnd == std::string::npos ? L.size() : digitsEnd) - digitsAt;
      if (digits >= 3) return CommandLineKind::kInvalid;
    }
    // The two characters after "/N", read as a number is typed: node numbers have at most
    // two digits.
    const std::string number = L.substr(found + 2, 2);
    s.NodeNumber = static_cast<int16_t>(WholeNumberValue(number, -99, 99));
    s.ConfigFileName = DoorConfigFileName(s.ModulePath, s.NodeNumber);
  }
  return CommandLineKind::kNode;
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return TrimLeft(line);
}

}  // namespace cw
