// The locks a visit holds from start-up to the end of the program, so that a second door on
// the same node, or for the same player on another node, stops at its start-up instead of
// losing one of the two visits' changes: the node's and the record's spans of the host
// directory's lock file (file_system.h), wherever the node's configuration lies. A lock lives
// as long as its open file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/hostdata/node_config.h"
#include "platform/file_system.h"

namespace cw {

struct VisitLocks {
  std::unique_ptr<FileLock> node;
  std::unique_ptr<FileLock> player;
};

// Takes node `node`'s lock, or the lock of the player of record `record` (from 1), for the
// visit. False when another door holds it; true when it is held now, or when the file system
// has no such locks (the visit then runs as the classic program did, without them). Throws
// RuntimeError naming the lock file when it can be neither opened nor made.
bool HoldNode(FileSystem& files, const NodeConfig& config, int16_t node, VisitLocks& locks);
bool HoldPlayer(FileSystem& files, const NodeConfig& config, int16_t record, VisitLocks& locks);

// The directory on this machine that holds the host directory's lock file (the board's
// host directory), where the node's watch is offered too.
std::string LockDirectory(FileSystem& files, const NodeConfig& config);

}  // namespace cw
