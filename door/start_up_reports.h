// What the door tells the system operator when it ends otherwise than back at the host: the
// reports of start-up's failures, of a node or a player in use, and of the error trap. Every
// text from a file is escaped (report_text.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/runtime_error.h"

namespace cw {

// The name every report of the door begins with.
inline constexpr char kDoorProgram[] = "cwright1";

// A start-up step that failed: "cwright1: cannot <what> <the failure>", and for a file looked
// for on a drive that no variable assigns, the variable to set.
std::string StartUpFailureReport(FileSystem& files, std::string_view what, const RuntimeError& e);
// Another door holds the node, or the player (named as the record shows it, when it could be
// read) in `playerFile`.
std::string NodeInUseReport(int16_t node);
std::string PlayerInUseReport(int16_t record, std::string_view playerName,
                              std::string_view playerFile);
// The drop file's record lies beyond the end of the player file, before its start, or beyond
// the records a 16-bit record number reaches.
std::string NoRecordReport(std::string_view playerFile, int64_t recordIndex);
// A failure the error trap caught; and its end, whether the trap's line reached DOOR.ERR (or
// why not), or that the caller hung up before it could.
std::string TrappedReport(const RuntimeError& e);
std::string LoggedText(bool logged, std::string_view failure);
std::string HungUpBeforeLoggedText(bool logged);
// An invalid command line where no local screen showed it.
std::string InvalidCommandLineReport();

}  // namespace cw
