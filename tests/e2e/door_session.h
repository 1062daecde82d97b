// The real cwright1 on a node's host directory made by cwhost: the node's files in a
// temporary directory that stands for drive C:, a run of the door with the caller on a
// pseudo-terminal, and what the tests compare afterwards.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/hostdata/player_record.h"
#include "tests/support/adventure_texts.h"
#include "tests/support/built_program.h"
#include "tests/support/caller.h"
#include "tests/support/program_run.h"
#include "tests/support/saving_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {

// Clocks for libfaketime. Frozen, the encounter's luck and every spell's draw depend on
// the second alone: 8 is even (lucky), 7 odd (unlucky); both draw a positive gain at level 1.
inline const std::string kEvenSecond = "2026-12-22 12:00:08";
inline const std::string kOddSecond = "2026-12-22 12:00:07";
// Running 60 times faster: a minute passes in a second, the 2-second pause in 1/30 second.
inline const std::string kFastClock = "@2026-12-22 12:00:00 x60";

// A node's host directory: `cwhost create --com 1` and `args` (later options win) with C:
// on a fresh temporary directory, so that C:\LORD\ is <dir>/LORD/.
class HostNode {
 public:
  explicit HostNode(const std::vector<std::string>& args = {});
  // Runs `cwhost create --com 1` and `args` again on the same directory (another node's
  // files: "--node", "2", "--no-players").
  void Create(const std::vector<std::string>& args);

  const std::string& root() const { return dir_.path(); }
  std::string Host(const std::string& name) const { return dir_ / ("LORD/" + name); }
  std::string Read(const std::string& name) const { return ReadHostFile(Host(name)); }
  // Every regular file under the temporary directory, by its path below it.
  std::map<std::string, std::string> Files() const;
  // Record `number` (from 1) of PLAYER.DAT, decoded as the door decodes it.
  PlayerRecord Player(int number = 1) const;
  // The lines of INFO.1, without their CR LF.
  std::vector<std::string> DropLines() const;

 private:
  TempDir dir_;
};

enum class CallerLine {
  kCom1,          // a pseudo-terminal named in CHARMWRIGHT_COM1
  kStdio,         // the door's standard input and output
  kFd3,           // descriptor 3
  kLocalConsole,  // local mode: the system operator's terminal is the door's console
};

struct DoorOptions {
  CallerLine line = CallerLine::kCom1;
  std::string clock = kFastClock;
  int node = 1;
  // The door's arguments; empty for /CPC:\LORD\IGM /N<node>.
  std::vector<std::string> args = {};
  ErrorsTo errors = ErrorsTo::kCapture;
  // Run as this user (the test runs as root); as the test's own user when unset.
  std::optional<unsigned> user = std::nullopt;
  // The TERM the door starts with; none when empty.
  std::string term = {};
  // The TZ the door starts with; the test's own when empty.
  std::string tz = {};
};

// One run of `cwright1 /CPC:\LORD\IGM /N<node>` (or other arguments) in the node's
// directory, driven as the caller (or, on the local console, as the system operator) would:
// what is awaited and typed goes by the line, or by the console in local mode.
class DoorVisit : public Caller {
 public:
  explicit DoorVisit(const HostNode& node, DoorOptions options = {});
};

// Every field of a record, one "name = value" line each, so that a comparison names the
// fields that differ.
std::string Describe(const PlayerRecord& record);

}  // namespace cw::test
