// The entry in the host's daily news, LOGNOW.TXT in the host directory, that names the
// player who reached the cottage. Its lines carry the host's backtick colour codes.
#pragma once

#include <string>

#include "door/adventure/adventure.h"

namespace cw {

// LOGNOW.TXT of the host directory.
std::string NewsFileName(const Adventure& a);

// Appends the two lines, creating the file when missing. Failures are RuntimeErrors for
// the error trap.
void NewsEntry(Adventure& a);

}  // namespace cw
