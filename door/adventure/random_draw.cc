#include "door/adventure/random_draw.h"

#include <algorithm>

#include "platform/basic_text.h"

namespace cw {

namespace {

int32_t KindFactor(int16_t kind) {
  switch (kind) {
    case 1:
      return 20;
    case 2:
      return 200;
    case 3:
      return 2000;
    default:
      return 0;
  }
}

void Seed(AdventureState& s, uint32_t seed) {
  s.RandomSeed = seed;
  s.RandomDrawn = 0;
}

}  // namespace

void SeedRandom(AdventureState& s, double seed) {
  // The whole microseconds, modulo 2^32; 0 for a value that is not a number or too large.
  const double micros = RoundHalfEven(seed * 1e6);
  const bool usable = micros > -9e18 && micros < 9e18;
  Seed(s, usable ? static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(micros))) : 0u);
}

double NextRandom(AdventureState& s) {
  RandomGenerator generator(s.RandomSeed);
  generator.discard(s.RandomDrawn++);
  return static_cast<double>(generator()) / 4294967296.0;
}

int32_t DrawAmount(Adventure& a, int16_t kind) {
  const int32_t factor = KindFactor(kind);
  if (factor == 0) return 0;
  // The host's levels start at 1; a lower level could never give a positive gain.
  const int32_t level = std::max<int32_t>(a.host.player.level, 1);
  for (;;) {
    const LocalTime now = a.terminal.clock.Now();
    Seed(a.state, static_cast<uint32_t>(now.second));
    const double v = level * factor * NextRandom(a.state);
    const auto result = static_cast<int32_t>(RoundHalfEven(v));
    if (result > 0) return result;
    // The same second would seed the same draw: wait for the clock's next second.
    a.terminal.clock.Sleep(1.0 - now.microsecond / 1e6);
  }
}

}  // namespace cw
