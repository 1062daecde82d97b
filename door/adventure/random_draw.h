// The random gains of the spells. The generator (RandomGenerator) is std::mt19937's, seeded
// with a whole number, and each number drawn is its next output divided by 2^32, so that a
// seed gives the same draws on every machine. SeedRandom (adventure.h) seeds it at start-up.
#pragma once

#include <cstdint>

#include "door/adventure/adventure.h"

namespace cw {

// The next uniform number in [0, 1).
double NextRandom(AdventureState& s);

// The gain of a spell, drawn from the player's level: kind 1 level x 20 x r, kind 2
// level x 200 x r, kind 3 level x 2000 x r, taken to the nearest whole number (halves to
// even). Each draw seeds the generator with the clock's seconds; a draw that comes out 0
// waits for the next second of the clock and draws again, so the gain is at least 1.
// A level below 1 draws as level 1. Any other kind draws nothing and gives 0.
int32_t DrawAmount(Adventure& a, int16_t kind);

}  // namespace cw
