#include "door/adventure/value_changes.h"

#include <algorithm>
#include <limits>

namespace cw {

namespace {

// The rule of all three changes, computed wide. The final clamp only matters for a negative
// amount, which would otherwise wrap the field around.
template <class Field>
void Change(Field& field, int16_t mode, int64_t amount) {
  constexpr int64_t kLowest = std::numeric_limits<Field>::min();
  constexpr int64_t kHighest = std::numeric_limits<Field>::max();
  int64_t value = field;
  if (mode == 0) {
    value = std::max<int64_t>(value - amount, 0);
  } else if (mode == 1) {
    value = std::min<int64_t>(value + amount, kHighest);
  } else {
    return;
  }
  field = static_cast<Field>(std::clamp(value, kLowest, kHighest));
}

}  // namespace

void ChangeCharm(PlayerRecord& player, int16_t mode, int32_t amount) {
  Change(player.charm, mode, amount);
}

void ChangeStrength(PlayerRecord& player, int16_t mode, int32_t amount) {
  Change(player.strength, mode, amount);
}

void ChangeGold(PlayerRecord& player, int16_t mode, int32_t amount) {
  Change(player.gold, mode, amount);
}

}  // namespace cw
