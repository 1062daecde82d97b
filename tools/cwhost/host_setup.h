// What cwhost writes for a node, and the writing and showing itself, through the door's own
// readers and writers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "door/hostdata/player_record.h"
#include "platform/posix/posix_file_system.h"

namespace cw {

struct HostSetup {
  int16_t node = 1;
  std::string hostDir = "C:\\LORD\\";
  std::string moduleDir = "C:\\LORD\\IGM\\";
  std::string irq = "0";
  bool writeConfig = true;
  bool writeDrop = true;
  bool writePlayers = true;
  // Lines of INFO.<node> by number from 1; a line not given is empty.
  std::map<int, std::string> dropLines;
  std::vector<PlayerRecord> players;  // records 1, 2, ... of PLAYER.DAT
};

// The drop-file lines cwhost writes when told nothing else.
std::map<int, std::string> DefaultDropLines();

// Creates the missing directories of a DOS directory path, each component matched without
// regard to case as the door matches it.
void MakeDirectories(PosixFileSystem& files, const std::string& dosDir);

// Writes the node's files, creating the directories they need; one line per file written
// goes to `report`. Failures throw RuntimeError; a setup the door could not use, UsageError.
void CreateHost(PosixFileSystem& files, const HostSetup& setup, std::string& report);

// Record `recordNumber` of a player file (every record when 0), field by field. Throws
// RuntimeError when the file cannot be read, UsageError for a record outside it.
std::string ShowPlayerFile(FileSystem& files, const std::string& fileName, int16_t recordNumber);

}  // namespace cw
