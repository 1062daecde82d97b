// The door's command line: "/CP" + the module directory without its final backslash +
// " /N" + the node number, as the installer registers it with the host, or "LOCAL".
#pragma once

#include <string>
#include <string_view>

#include "door/terminal/terminal.h"

namespace cw {

enum class CommandLineKind { kInvalid, kNode, kLocal };

// Takes the command line apart into ModulePath, NodeNumber and ConfigFileName. The node
// follows the first "/N" (any case) that begins an argument, or, on a line without one, the
// first "/N" of all; the path ends at the first capital " /N" after "/CP", or else at its
// first capital "/N" (the character in front of it dropped). An empty line, a "/CP" whose
// path has no capital "/N" after it to end it, or a node number of three digits or more is
// invalid. "LOCAL" (any case) reads the configuration IGM1.DAT of the current directory, as
// node 1.
CommandLineKind ParseCommandLine(TerminalState& s, std::string_view commandLine);

// The command line as DOS passed it: the program's arguments joined by blanks, without
// leading blanks.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace cw
