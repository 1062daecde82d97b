// The bounded changes of the player's charm, strength and gold in the record held in memory:
// nothing goes below 0, nor above 32767 (charm, strength) or 2147483647 (gold).
#pragma once

#include <cstdint>

#include "door/hostdata/player_record.h"

namespace cw {

// Mode 0 lowers by `amount`, not below 0; mode 1 raises by it, at most to the field's
// largest value; any other mode does nothing.
void ChangeCharm(PlayerRecord& player, int16_t mode, int32_t amount);
void ChangeStrength(PlayerRecord& player, int16_t mode, int32_t amount);
void ChangeGold(PlayerRecord& player, int16_t mode, int32_t amount);

}  // namespace cw
