/*
 * Checks the spells' random amounts at chosen clock times, then the generator beneath them.
 * DrawAmount seeds the generator from the clock's second, so a fixed time gives a fixed amount
 * that can be written down here. The generator's own numbers are compared with std::mt19937.
 */
#include "door/adventure/random_draw.h"

#include <random>

#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class RandomDrawTest : public test::AdventureTest {
 protected:
  // Sets the clock to the given second after noon and draws; a draw that has to wait moves on from
  // there.
  int32_t DrawAt(int second, int16_t kind, int microsecond = 0) {
    platform.SetTime(LocalTime{2026, 12, 22, 12, 0, second, microsecond});
    return DrawAmount(a, kind);
  }
};

TEST_F(RandomDrawTest, ALevelOnePlayerGainsBetweenOneAndTheKindsLargest) {
  struct {
    int16_t kind;
    int32_t largest;
  } const kinds[] = {{1, 20}, {2, 200}, {3, 2000}};
  for (const auto& k : kinds) {
    for (int second = 0; second < 60; ++second) {
      const int32_t gain = DrawAt(second, k.kind);
      EXPECT_GE(gain, 1) << k.kind << " at " << second;
      EXPECT_LE(gain, k.largest) << k.kind << " at " << second;
    }
  }
}

TEST_F(RandomDrawTest, EachDrawIsSeededWithTheClocksSeconds) {
  // std::mt19937 seeded with 0 gives 2357136044 first: r = 0.548813502...
  EXPECT_EQ(DrawAt(0, 1), 11);
  // The first number is scaled by the kind's largest gain and rounded: 0.5488 * 200 = 109.8 gives
  // 110.
  EXPECT_EQ(DrawAt(0, 2), 110);
  EXPECT_EQ(DrawAt(0, 3), 1098);
  host.player.level = 7;
  // The level multiplies the range: 0.5488 * 7 * 2000 = 7683.4, rounded to 7683.
  EXPECT_EQ(DrawAt(0, 3), 7683);
  host.player.level = 32767;
  // The range is now 32767 * 2000 = 65534000, far beyond 16 bits.
  EXPECT_EQ(DrawAt(0, 3), 35965944);
  // The generator's earlier state does not matter.
  host.player.level = 1;
  SeedRandom(a.state, 12345.678);
  EXPECT_EQ(DrawAt(0, 1), 11);
}

TEST_F(RandomDrawTest, ADrawOfZeroWaitsForTheNextSecondAndDrawsAgain) {
  const int32_t atTen = DrawAt(10, 1);
  const int32_t atFortyNine = DrawAt(49, 1);
  ASSERT_TRUE(platform.sleeps().empty());
  // Seconds 9 and 48 draw 0 for a level-1 charm spell.
  EXPECT_EQ(DrawAt(9, 1, 250000), atTen);
  // From 9.25 seconds it is 0.75 to second 10, whose draw is then the result.
  EXPECT_EQ(platform.sleeps(), std::vector<double>{0.75});
  EXPECT_EQ(DrawAt(48, 1), atFortyNine);
  EXPECT_EQ(platform.sleeps(), (std::vector<double>{0.75, 1.0}));
}

// Taken as it is, level 0 would make each draw 0 and the wait for a better second would never end.
TEST_F(RandomDrawTest, ALevelBelowOneDrawsAsLevelOne) {
  for (const int16_t level : {0, -3, -32768}) {
    host.player.level = level;
    EXPECT_EQ(DrawAt(0, 2), 110) << level;
    EXPECT_EQ(DrawAt(9, 1), DrawAt(10, 1)) << level;
  }
}

TEST_F(RandomDrawTest, AnUnknownKindDrawsNothing) {
  EXPECT_EQ(DrawAt(0, 0), 0);
  EXPECT_EQ(DrawAt(0, 4), 0);
  // The 0 of an unknown kind is returned at once and not taken for a draw to be repeated.
  EXPECT_TRUE(platform.sleeps().empty());
}

TEST(SeedRandom, SeedsWithTheWholeMicrosecondsOfTheTimeOfDay) {
  AdventureState s;
  SeedRandom(s, 1.5);
  EXPECT_DOUBLE_EQ(NextRandom(s), 2317516439.0 / 4294967296.0);  // std::mt19937(1500000)
  AdventureState later;
  SeedRandom(later, 1.500001);
  EXPECT_NE(NextRandom(later), 2317516439.0 / 4294967296.0);
  // Every draw lies in [0, 1), whatever the seed.
  for (const double seed : {0.0, 86399.999999, 1e12, -1.0}) {
    // The last microsecond of a day is 86399999999, more than 32 bits hold, and 1e12 and -1.0 lie
    // outside a day.
    SeedRandom(s, seed);
    for (int i = 0; i < 1000; ++i) {
      const double r = NextRandom(s);
      ASSERT_GE(r, 0.0);
      ASSERT_LT(r, 1.0);
    }
  }
}

TEST(NextRandom, GivesTheGeneratorsNumbersInTurnUntilItIsSeededAgain) {
  AdventureState s;
  SeedRandom(s, 1.5);
  std::mt19937 standard(1500000);
  for (int i = 0; i < 700; ++i) {
    ASSERT_DOUBLE_EQ(NextRandom(s), standard() / 4294967296.0) << i;
  }
  // Seeding again in mid-sequence must drop the 700 numbers' progress and start from the first.
  SeedRandom(s, 1.5);
  EXPECT_DOUBLE_EQ(NextRandom(s), 2317516439.0 / 4294967296.0);
}

TEST(RandomGenerator, GivesStdMt19937sNumbersForEverySeed) {
  // Past the first 624 numbers the state has been regenerated, so every word of it counts.
  for (const uint32_t seed : {0u, 1u, 59u, 5489u, 1500000u, 3051657215u, 4294967295u}) {
    RandomGenerator ours(seed);
    std::mt19937 standard(seed);
    // 2000 numbers pass the regenerations after 624, 1248 and 1872.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours(), standard()) << seed << " at " << i;
  }
}

}  // namespace
}  // namespace cw
