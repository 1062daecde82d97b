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
#include "tests/e2e/adventure_texts.h"
#include "tests/support/built_program.h"
#include "tests/support/program_run.h"
#include "tests/support/saving_visit.h"  // NewsEntry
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
};

// One run of `cwright1 /CPC:\LORD\IGM /N<node>` (or other arguments) in the node's
// directory, driven as the caller (or, on the local console, as the system operator) would.
class DoorVisit {
 public:
  explicit DoorVisit(const HostNode& node, DoorOptions options = {});

  // Waits for `text` in what the caller has received since the point awaited last, and
  // moves past it.
  ::testing::AssertionResult Await(std::string_view text, double seconds = 30);
  // Await(prompt), then the reply and Enter.
  ::testing::AssertionResult Answer(std::string_view prompt, std::string_view reply);
  void Type(std::string_view keys);
  // Everything the caller has received (on the local console: what the console shows).
  const std::string& Received();
  // What was received after the point awaited last.
  std::string Unread();
  // Waits for the door to end; its exit status.
  int End(double seconds = 30);
  ProgramRun& run() { return *run_; }

 private:
  bool console_;
  size_t seen_ = 0;
  std::unique_ptr<ProgramRun> run_;
};

// E at the main menu and Enter at each of the four forest screens; the visit then waits at
// the cottage menu's prompt.
::testing::AssertionResult WalkToCottage(DoorVisit& visit);

// S at the cottage menu and Y to the offer, then through the potion's and the gain's
// <More>; the visit then waits at the cottage menu's prompt.
::testing::AssertionResult CastStrengthSpell(DoorVisit& visit);

// A visit that saves: WalkToCottage, CastStrengthSpell, N at the cottage menu, the
// encounter declined; the door then ends with status 0.
::testing::AssertionResult PlayDecliningVisit(DoorVisit& visit);

// The first decimal number (with its sign) right after the first `marker` in `text`.
std::optional<long> NumberAfter(std::string_view text, std::string_view marker);

// The minutes of every cottage menu's prompt replaced by "#", for a clock that runs.
std::string MaskMinutes(std::string text);

// Whether every Esc in `text` begins one of the colour sequences above: the caller gets no
// other control sequence.
::testing::AssertionResult OnlyColourSequences(std::string_view text);

// Control bytes written as escapes (a line feed also ends the line), for failure messages
// and comparisons.
std::string Printable(std::string_view bytes);

// Every field of a record, one "name = value" line each, so that a comparison names the
// fields that differ.
std::string Describe(const PlayerRecord& record);

}  // namespace cw::test
