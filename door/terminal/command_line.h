// The door's command line: "/CP" + the module directory without its final backslash +
// " /N" + the node number, as the installer registers it with the host, or "LOCAL".
#pragma once

#include <string>
#include <string_view>

#include "door/terminal/terminal.h"

namespace cw {

enum class CommandLineKind { kInvalid, kNode, kLocal };

// Takes the command line apart into ModulePath, NodeNumber and ConfigFileName. An empty
// line, or a "/CP" whose path has no capital "/N" after it to end it, is invalid. "LOCAL"
// (any case) reads the configuration IGM1.DAT of the current directory, as node 1.
CommandLineKind ParseCommandLine(TerminalState& s, std::string_view commandLine);

// The command line as DOS passed it: the program's arguments joined by blanks, without
// leading blanks.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace cw
