#include "door/terminal/command_line.h"

#include "platform/basic_text.h"

namespace cw {

CommandLineKind ParseCommandLine(TerminalState& s, std::string_view commandLine) {
  const std::string L = TrimLeft(commandLine);
  const std::string U = UpperCase(L);
  s.ModulePath.clear();
  s.ConfigFileName.clear();
  if (L.empty()) return CommandLineKind::kInvalid;
  if (U == "LOCAL") {
    s.NodeNumber = 1;
    s.ConfigFileName = "IGM1.DAT";
    return CommandLineKind::kLocal;
  }

  // Positions count from 1, as in the classic program.
  if (const size_t found = U.find("/CP"); found != std::string::npos) {
    const long p = static_cast<long>(found) + 1;
    const long count = static_cast<long>(L.size()) - p - 3;  // drops the line's last character
    const std::string rest =
        count > 0 ? L.substr(static_cast<size_t>(p + 2), static_cast<size_t>(count)) : "";
    const size_t slashN = rest.find("/N");  // in capitals only, in the line as passed
    const long keep = slashN == std::string::npos ? -1 : static_cast<long>(slashN) + 1 - 2;
    if (keep < 0) return CommandLineKind::kInvalid;  // nothing marks the end of the path
    s.ModulePath = rest.substr(0, static_cast<size_t>(keep));
  }
  if (const size_t found = U.find("/N"); found != std::string::npos) {
    // The two characters after "/N", read as a number is typed: node numbers have at most
    // two digits.
    const std::string digits = L.substr(found + 2, 2);
    s.NodeNumber = static_cast<int16_t>(WholeNumberValue(digits, -99, 99));
    s.ConfigFileName = s.ModulePath + "\\IGM" + NumberText(s.NodeNumber) + ".DAT";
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
