/*
 * Sells three spells that trade one value of the player record for a random gain in another. The
 * two potions share one path, with their differences held in a Potion entry, while the ritual has
 * its own functions, whose texts and order of steps differ. In both, a mark in the adventure state
 * refuses a second purchase, the offer repeats until it is answered, and the price is taken before
 * the gain is drawn. The answer travels in the shared reply: the offer returns whether the price
 * can be paid, and its caller then looks in the reply for Y.
 */
#include "door/adventure/spells.h"

#include <iterator>
#include <string>

#include "door/adventure/adventure_text.h"
#include "door/adventure/random_draw.h"
#include "door/adventure/value_changes.h"
#include "door/terminal/get_key.h"
#include "door/terminal/send_text.h"
#include "platform/basic_text.h"

namespace cw {

namespace {

constexpr int16_t kPotionPrice = 2;   // charm, for the strength spell
constexpr int16_t kRitualPrice = 20;  // strength, for the gold ritual
constexpr int16_t kCharmPrice = 20;   // gold, for the charm spell

// A second attempt in the same run.
void Refusal(Adventure& a, ColourOperation colour, const char* warning) {
  ClearScreen(a.terminal);
  ShowLine(a, colour, "That is not a wise choice " + a.host.PlayerName + ".");
  ShowLine(a, warning);
  ShowLine(a, ColorGreen, "Please try another...");
  EndLine(a);
  PressEnter(a.terminal);
  ClearScreen(a.terminal);
}

// The question under an offer, in the colours of the offer.
void AskForSpell(Adventure& a, const char* question, ColourOperation colour,
                 ColourOperation letters) {
  // Starts with no reply, so that one left by an earlier prompt cannot pass for the answer.
  Reply(a).clear();
  EndLine(a);
  Show(a, colour, question);
  Show(a, letters, "Y");
  Show(a, colour, "]es or [");
  Show(a, letters, "N");
  Show(a, colour, "]o. ");
  LeaveOpen(a);
  ReadYesNo(a);
}

// What tells the two potions apart.
struct Potion {
  // Names the mark to use, StrengthDone or CharmDone: CastPotion tests it and PerformPotion sets
  // it to 1.
  int16_t AdventureState::*done;
  const char* offer[2];  // what the spell gives and what it costs
  const char* witchWants;
  const char* wizardWants;
  int32_t (*holding)(const PlayerRecord&);  // charm or gold, which pays
  const char* holdingText;                  // after "I see you have " and the holding
  const char* priceText;
  const char* sorry;
  // Called with mode 0, which lowers the value and stops at 0; the gain below has the same
  // signature and is called with mode 1, which raises it.
  void (*pay)(PlayerRecord&, int16_t, int32_t);
  int32_t price;
  // Needs six lines for each potion: PerformPotion shows the whole array, and a missing entry
  // would be a null pointer.
  const char* brewing[6];
  const char* feeling;
  int16_t kind;  // of DrawAmount
  void (*gain)(PlayerRecord&, int16_t, int32_t);
  int32_t (*gained)(const PlayerRecord&);  // strength or charm, which the gain raises
  const char* felt;
  const char* gainedText;  // before the new value
};

// The values are matched to Potion's members by position, so a member added or moved there must be
// added or moved in both potions. The lambdas capture nothing, which lets them convert to plain
// function pointers.
const Potion kStrengthPotion = {
    &AdventureState::StrengthDone,
    {"So you want a spell performed to give you added strength in battle.",
     "It is a good choice, but it will cost you some of your charm"},
    "so i may stay sweet and lusty.",
    "so i may stay strong and appealing.",
    [](const PlayerRecord& p) -> int32_t { return p.charm; },
    " points of charm. ",
    "For this spell it will drain you of 2 points.",
    " Sorry for this spell you do not have enough charm.",
    ChangeCharm,
    kPotionPrice,
    {" Very well... but remember the amount of strength",
     "is at best a random amount, based on whats in your heart.",
     " I mix this Red and Blue elixir, and in goes the moss from an",
     "Oak tree. As my will so mote it be.!", "As the elixir boils you feel a little less charming",
     "and you realize the room grows a little dimmer."},
    "feel warm and excited.",
    2,
    ChangeStrength,
    [](const PlayerRecord& p) -> int32_t { return p.strength; },
    "You Feel Stronger and your Strength has been.",
    "increased to ",
};

const Potion kCharmPotion = {
    &AdventureState::CharmDone,
    {"So you want a spell performed to give you added charm to sway the.",
     "opposite sex, it is a good choice, but it will cost you some of your Gold"},
    "so i may buy the female things i need.",
    "so i may buy the tools i need.",
    [](const PlayerRecord& p) -> int32_t { return p.gold; },
    " pieces of Gold. ",
    "For this spell it will cost you of 20 pieces of Gold.",
    " Sorry for this spell you do not have enough Gold.",
    ChangeGold,
    kCharmPrice,
    {" Very well... but remember the amount of charm",
     "is at best a random amount, based on whats in your heart.",
     " I mix this Green and Brown elixir, and in goes the root from an",
     "Oak tree. As my will so mote it be.!", "As the brew boils you pay the Gold",
     "and you realize your pockets are lighter."},
    "feel sweet and excited.",
    1,
    ChangeCharm,
    [](const PlayerRecord& p) -> int32_t { return p.charm; },
    "You Feel very Charming and ready to help any one.",
    "Your Charm increased to ",
};

// Shows the offer until the reply is Y or N; returns whether the price can be paid. Too
// little to pay waits at PressEnter and answers N.
bool OfferPotion(Adventure& a, const Potion& potion) {
  for (;;) {
    ClearScreen(a.terminal);
    if (IsWizard(a)) {
      ShowLine(a, ColorBrightRed, " The Wizard says to you,");
    } else {
      ShowLine(a, ColorBrightBlue, " The Witch says to you,");
    }
    ShowLine(a, ColorBrightCyan, potion.offer[0]);
    ShowLine(a, potion.offer[1]);
    if (IsWizard(a)) {
      ShowLine(a, ColorBlue, potion.wizardWants);
    } else {
      ShowLine(a, ColorBrightRed, potion.witchWants);
    }
    const int32_t holding = potion.holding(a.host.player);
    ShowLine(a, ColorGreen, "I see you have " + NumberText(holding) + potion.holdingText);
    ShowLine(a, potion.priceText);
    // The exact price is enough: at a price of 2, charm 2 may buy and ends at 0, while charm 1
    // gets the apology.
    const bool enough = holding >= potion.price;
    if (enough) {
      AskForSpell(a, " Do you want the Spell, [", ColorGreen, ColorBrightGreen);
    } else {
      ShowLine(a, potion.sorry);
      PressEnter(a.terminal);
      // PressEnter leaves what was typed as the reply. Setting N ends the loop below; without it
      // another letter would show the offer again.
      Reply(a) = "N";
    }
    // An N from a player who could pay also returns true, so the caller must still test for Y.
    if (ReplyIsOneOf(a, "YN")) return enough;
  }
}

// Expects an accepted offer. The price is not checked again here: paying with too little would
// stop at 0 and still give the gain.
void PerformPotion(Adventure& a, const Potion& potion) {
  PlayerRecord& p = a.host.player;
  potion.pay(p, 0, potion.price);
  // Shared by the three spells, whichever is performed; leaving the cottage then leads to the
  // Encounter.
  a.state.SpellDone = 1;
  a.state.*potion.done = 1;
  ClearScreen(a.terminal);
  ShowLine(a, ColorGreen, potion.brewing[0]);
  for (size_t i = 1; i < std::size(potion.brewing); ++i) ShowLine(a, potion.brewing[i]);
  ShowLine(a, ByCaster(a, " The Witch gives you the Potion and you drink it, you",
                       " The Wizard gives you the Potion and you drink it, you"));
  ShowLine(a, ColorGreen, potion.feeling);
  MorePrompt(a.terminal);
  ClearScreen(a.terminal);
  // Drawn after the <More>, so the second at which the caller goes on decides the amount. At level
  // 5 with a random number of 0.25, kind 2 gives 5 x 200 x 0.25 = 250 strength and kind 1 gives 5
  // x 20 x 0.25 = 25 charm.
  potion.gain(p, 1, DrawAmount(a, potion.kind));
  ShowLine(a, ColorBrightMagenta, potion.felt);
  // Reads the field again after the change, so a gain cut off at 32767 shows the value really
  // held.
  ShowLine(a, potion.gainedText + NumberText(potion.gained(p)));
  MorePrompt(a.terminal);
  ClearScreen(a.terminal);
}

void CastPotion(Adventure& a, const Potion& potion) {
  if (a.state.*potion.done == 1) {
    return Refusal(a, ColorMagenta, "Trying that potion more than once a day could kill you.");
  }
  // OfferPotion has to run first, as it sets the reply that is then compared with Y. Declining and
  // being short of the price both fall through to the cleared screen.
  if (OfferPotion(a, potion) && Reply(a) == "Y") return PerformPotion(a, potion);
  ClearScreen(a.terminal);
}

// The ritual's offer is shown in the colour set last: the green of the cottage prompt, or
// the cyan of its own question when it is shown again.
bool OfferRitual(Adventure& a) {
  for (;;) {
    ClearScreen(a.terminal);
    ShowLine(a, ByCaster(a, " The Witch says to you,", " The Wizard says to you,"));
    ShowLine(a, "So you want a spell performed to gain more Gold to help you win");
    ShowLine(a, "the battle. A good choice, but it will cost you some of your strength");
    ShowLine(a,
             ByCaster(a, "so i may stay young and vibrant.", "so i may stay potent and sensual."));
    ShowLine(a, "I see you have " + NumberText(a.host.player.strength) + " points of strength.");
    ShowLine(a, "For this Ritual it will drain you of 20 points.");
    const bool enough = a.host.player.strength >= kRitualPrice;
    if (enough) {
      AskForSpell(a, "Do you want the Ritual, [", ColorCyan, ColorBrightCyan);
    } else {
      ShowLine(a, " Sorry for this Ritual you do not have enough Strength.");
      PressEnter(a.terminal);
      Reply(a) = "N";
    }
    if (ReplyIsOneOf(a, "YN")) return enough;
  }
}

void PerformRitual(Adventure& a) {
  PlayerRecord& p = a.host.player;
  ChangeStrength(p, 0, kRitualPrice);
  a.state.SpellDone = 1;
  a.state.GoldDone = 1;
  ClearScreen(a.terminal);
  // Drawn before the texts, unlike a potion's gain, and kept until the cauldron is looked into. At
  // level 3 with a random number of 0.5 it is 3 x 2000 x 0.5 = 3000 pieces. After a draw of 0
  // DrawAmount waits for the next second, with the screen still empty.
  const int32_t gain = DrawAmount(a, 3);
  ShowLine(a, ColorGreen, " Very well... but remember the amount of Gold");
  ShowLine(a, "is at best a random amount, based on whats in your heart.");
  EndLine(a);
  ShowLine(a, ColorRed, "Round times three i spin thee, in the cauldron of despair");
  ShowLine(a, "i place this lead of earthly ware.!");
  ShowLine(a, "The cauldron boils of mystic lair and gives off");
  ShowLine(a, "a stench of burning hair. Round and round three times three.");
  ShowLine(a, ColorCyan, "In the cauldron let us see....");
  EndLine(a);
  ShowLine(a, ColorBrightBlue, "You suddenly feel weaker and lean against the cauldron");
  LeaveOpen(a, "You look in the cauldron and find....");
  MorePrompt(a.terminal);
  ShowLine(a, ColorYellow, NumberText(gain) + " pieces of Gold.");
  ChangeGold(p, 1, gain);
  Show(a, ColorBrightGreen,
       ByCaster(a, "The Witch gives you the Gold ", "The Wizard gives you the Gold "));
  LeaveOpen(a);
  ShowLine(a, "and you are excited.");
  MorePrompt(a.terminal);
  ClearScreen(a.terminal);
}

}  // namespace

void StrengthSpell(Adventure& a) {
  CastPotion(a, kStrengthPotion);
}

void GoldRitual(Adventure& a) {
  if (a.state.GoldDone == 1) {
    return Refusal(a, ColorRed, "Trying that Ritual more than once a day could kill you.");
  }
  const bool enough = OfferRitual(a);
  if (enough && Reply(a) == "Y") return PerformRitual(a);
  // Declined with enough strength, the menu is drawn below the ritual's text.
  if (!enough) ClearScreen(a.terminal);
}

void CharmSpell(Adventure& a) {
  CastPotion(a, kCharmPotion);
}

}  // namespace cw
