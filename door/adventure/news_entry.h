// The entry in the host's daily news, LOGNOW.TXT in the host directory, that names the
// player who reached the cottage. Its lines carry the host's backtick colour codes.
#pragma once

#include <string>
#include <string_view>

#include "door/adventure/adventure.h"

namespace cw {

// The player's name as the news shows it to every caller who reads it: its control bytes
// (below 32, and 127) as blanks, so that a name holding an escape sequence cannot drive
// the readers' terminals. The backtick colour codes are text and stay. The player record
// and the drop file keep the name as stored.
std::string NewsName(std::string_view name);

// LOGNOW.TXT of the host directory.
std::string NewsFileName(const Adventure& a);

// The two lines of the entry for the player shown as `playerName`, each ended by carriage
// return and line feed.
std::string NewsEntryText(std::string_view playerName);

// Appends the two lines as one entry, creating the file when missing (see
// FileSystem::AppendFile: a failed append takes back only its own bytes). Failures are
// RuntimeErrors for the error trap.
void NewsEntry(Adventure& a);

}  // namespace cw
