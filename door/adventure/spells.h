// The caster's three offers: a strength spell paid with charm, a gold ritual paid with
// strength and a charm spell paid with gold, each at most once per run. Every path comes
// back to the cottage menu.
#pragma once

#include "door/adventure/adventure.h"

namespace cw {

void StrengthSpell(Adventure& a);
void GoldRitual(Adventure& a);
void CharmSpell(Adventure& a);

}  // namespace cw
