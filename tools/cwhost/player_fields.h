// Player records as cwhost takes and shows them: fields by the names of PlayerRecord, values
// as decimal numbers and plain texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/hostdata/player_record.h"

namespace cw {

// A decimal whole number from `low` to `high`, or UsageError saying that `what` takes one.
int64_t ParseInteger(std::string_view what, std::string_view value, int64_t low, int64_t high);

// The record a player description starts from: a level 1 player with a stick and a coat.
PlayerRecord DefaultPlayer();

// A text given in UTF-8 (a name typed on a Linux terminal) in the host's code page 437, as
// the DOS host reads its files. Throws UsageError, naming `what`, for a character code page
// 437 does not have or bytes that are not UTF-8.
std::string DosText(const std::string& what, std::string_view utf8);

// Sets one field by its name (any letter case); a text is taken in UTF-8 (see DosText).
// Throws UsageError for an unknown name, a number outside the field's range, a text longer
// than its capacity or one that DosText refuses.
void SetPlayerField(PlayerRecord& record, std::string_view name, std::string_view value);

// "name=`2Sir Bob,level=3": fields separated by commas, each NAME=VALUE.
PlayerRecord ParsePlayerOption(std::string_view fields);

// A description file: one NAME=VALUE a line, players separated by blank lines, lines that
// begin with # ignored. A value is the rest of its line, commas and blanks included.
std::vector<PlayerRecord> ParsePlayerFile(std::string_view content);

// Every field of `record`, one a line: offset, name and value.
std::string ShowPlayerFields(const PlayerRecord& record);

// The fields whose values differ, one line each as ShowPlayerFields shows them, with the old
// value and the new: "  121  charm          1 -> 3".
std::vector<std::string> ShowChangedFields(const PlayerRecord& before, const PlayerRecord& after);

// A text as a terminal can show it: in double quotes, code page 437 as UTF-8, control bytes
// as \xNN, backslashes and quotes escaped, so that nothing from a file reaches the terminal as
// a control sequence.
std::string QuotedText(std::string_view text);

}  // namespace cw
