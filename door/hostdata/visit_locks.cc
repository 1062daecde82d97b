/*
 * Takes the node's and the player's spans of one lock file, found from the trimmed host directory,
 * and keeps them in the caller's VisitLocks until that is cleared.
 */
#include "door/hostdata/visit_locks.h"

#include "platform/basic_text.h"

namespace cw {

namespace {

bool Keep(LockAttempt attempt, std::unique_ptr<FileLock>& held) {
  // Only kBusy refuses; a file system without locks passes, so start-up tests `locks.node` before
  // offering the watch.
  if (attempt.state == LockState::kBusy) return false;
  held = std::move(attempt.lock);
  return true;
}

}  // namespace

bool HoldNode(FileSystem& files, const NodeConfig& config, int16_t node, VisitLocks& locks) {
  return Keep(files.HoldLock(Trim(config.hostDir), NodeSpan(node)), locks.node);
}

bool HoldPlayer(FileSystem& files, const NodeConfig& config, int16_t record, VisitLocks& locks) {
  return Keep(files.HoldLock(Trim(config.hostDir), RecordSpan(record)), locks.player);
}

std::string LockDirectory(FileSystem& files, const NodeConfig& config) {
  return DirectoryOf(files.LockFilePath(Trim(config.hostDir)));
}

}  // namespace cw
