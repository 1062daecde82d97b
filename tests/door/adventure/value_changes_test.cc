/*
 * Checks the three functions that change a player's charm, strength and gold. Mode 0 takes the
 * amount away and stops at zero, mode 1 adds it and stops at the field's largest value, and the
 * other modes tried change nothing. A table drives all three through one signature, and a second
 * test makes sure that the rest of the record stays as it was.
 */
#include "door/adventure/value_changes.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

struct ChangeCase {
  void (*change)(PlayerRecord&, int16_t, int32_t);
  // Just one of the two pointers is set in each case; the null one tells the loop which width to
  // use.
  int32_t PlayerRecord::*gold;     // the gold field, or
  int16_t PlayerRecord::*field16;  // a 16-bit field
  int16_t mode;
  // 64 bits hold the values of either field, so one table serves both.
  int64_t before;
  int32_t amount;
  int64_t after;
};

TEST(ValueChanges, KeepEveryValueInsideItsField) {
  constexpr auto kCharm = &PlayerRecord::charm;
  constexpr auto kStrength = &PlayerRecord::strength;
  constexpr auto kGold = &PlayerRecord::gold;
  // Taking 2 from 1 gives 0, and taking away -2 is a gain that stops at 32767. The zero floor does
  // not apply to mode 1: adding -2147483648 to 2147483647 gives -1, and the last case expects just
  // that.
  const ChangeCase cases[] = {
      {ChangeCharm, nullptr, kCharm, 0, 10, 2, 8},
      {ChangeCharm, nullptr, kCharm, 0, 2, 2, 0},
      {ChangeCharm, nullptr, kCharm, 0, 1, 2, 0},
      {ChangeCharm, nullptr, kCharm, 1, 32766, 2, 32767},
      {ChangeCharm, nullptr, kCharm, 1, 32767, 2, 32767},
      {ChangeCharm, nullptr, kCharm, 1, 32765, 2, 32767},
      {ChangeCharm, nullptr, kCharm, 1, 10, 100000, 32767},  // a gain wider than the field
      {ChangeCharm, nullptr, kCharm, 2, 10, 2, 10},          // no such mode
      {ChangeCharm, nullptr, kCharm, 0, 32767, -2, 32767},   // never wraps around
      {ChangeStrength, nullptr, kStrength, 0, 20, 20, 0},
      {ChangeStrength, nullptr, kStrength, 0, 19, 20, 0},
      {ChangeStrength, nullptr, kStrength, 1, 32700, 110, 32767},
      {ChangeStrength, nullptr, kStrength, -1, 30, 20, 30},
      {ChangeGold, kGold, nullptr, 0, 20, 20, 0},
      {ChangeGold, kGold, nullptr, 0, 5, 20, 0},
      {ChangeGold, kGold, nullptr, 1, 2147483645, 5, 2147483647},
      {ChangeGold, kGold, nullptr, 1, 2147483647, 1, 2147483647},
      {ChangeGold, kGold, nullptr, 1, 500, 1098, 1598},
      {ChangeGold, kGold, nullptr, 1, 2147483647, -2147483647 - 1, 2147483647 - 2147483647 - 1},
  };
  for (const ChangeCase& c : cases) {
    PlayerRecord p;
    if (c.gold) {
      p.*c.gold = static_cast<int32_t>(c.before);
    } else {
      p.*c.field16 = static_cast<int16_t>(c.before);
    }
    c.change(p, c.mode, c.amount);
    const int64_t after = c.gold ? p.*c.gold : p.*c.field16;
    EXPECT_EQ(after, c.after) << "mode " << c.mode << " on " << c.before << " by " << c.amount;
  }
}

TEST(ValueChanges, EachChangesOnlyItsOwnField) {
  PlayerRecord p;
  p.charm = 10;
  p.strength = 30;
  p.gold = 500;
  const PlayerRecord before = p;
  ChangeCharm(p, 0, 2);
  ChangeStrength(p, 1, 5);
  ChangeGold(p, 0, 20);
  PlayerRecord expected = before;
  expected.charm = 8;
  expected.strength = 35;
  expected.gold = 480;
  // Comparing whole records also catches a change to a field that is not named here.
  EXPECT_EQ(p, expected);
}

}  // namespace
}  // namespace cw
