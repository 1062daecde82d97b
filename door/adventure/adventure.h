// The adventure: the title screen and main menu, the statistics screen, the forest and the
// cottage, the spells, the encounter, the daily news entry, the random draws and the save
// step. Its state is one plain struct; every operation takes the Adventure, which pairs that
// state with the terminal and the host data.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "door/hostdata/host_data.h"
#include "door/terminal/terminal.h"

namespace cw {

inline constexpr char kProductName[] = "Charmwright";
inline constexpr char kVersionText[] = "Ver. 1.02a";
// The version as the title screen shows it, in its 10-character field.
inline constexpr char kVersionField[] = "1.02a     ";
// Every run-time failure of the adventure is logged as happening at this line.
inline constexpr int32_t kAdventureErrorLine = 10;

// The generator of the random draws: std::mt19937's Mersenne Twister, which gives the same
// numbers for the same seed, with its 624 words of state in 32 bits each (std::mt19937 holds
// them in uint_fast32_t, 64 bits on x86-64).
using RandomGenerator =
    std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0dfu, 11, 0xffffffffu, 7,
                                 0x9d2c5680u, 15, 0xefc60000u, 18, 1812433253u>;

struct AdventureState {
  // The visit flags live in memory only: each spell can be cast once per run.
  int16_t StrengthDone = 0;
  int16_t GoldDone = 0;
  int16_t CharmDone = 0;
  int16_t SpellDone = 0;  // some spell was performed in this run
  std::string VersionField;
  // The random draws: the seed the generator was given last and how many numbers it has
  // given since; each number drawn is its next output / 2^32. The generator (2.5 kB) is made
  // again for each number rather than kept: every draw seeds it first (DrawAmount), so a
  // visit only ever takes the first number after a seed.
  uint32_t RandomSeed = 0;
  uint64_t RandomDrawn = 0;
};

struct Adventure {
  Terminal& terminal;
  HostData& host;
  AdventureState state;
};

// The two calls of start-up. SeedRandom seeds the generator from the time of day with its
// fraction: with the number of whole microseconds, taken modulo 2^32 (0 for a value that is
// not a number). EnterTitleScreen is taken once start-up has read its files, opened the
// caller's line and set EndTime; it never returns: every way out ends the program by
// throwing ProgramEnd, and run-time failures leave it as RuntimeErrors for the error trap.
void SeedRandom(AdventureState& s, double seed);
[[noreturn]] void EnterTitleScreen(Adventure& a);

}  // namespace cw
