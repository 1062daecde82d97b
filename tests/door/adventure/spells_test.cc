/*
 * Casts the three spells and checks their price, their gain, the text sent and the flags they
 * leave. StrengthSpell trades 2 charm for strength, GoldRitual 20 strength for gold, and
 * CharmSpell 20 gold for charm. Keys are queued with Type before the call, because the spell reads
 * its answers while it runs. A completed cast sets the spell's own done flag and SpellDone, and
 * the own flag makes a later attempt end in a refusal. The player's sex picks the caster's
 * wording: 5 meets the wizard, 0 the witch.
 */
#include "door/adventure/spells.h"

#include <vector>

#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class SpellsTest : public test::AdventureTest {};

using Spell = void (*)(Adventure&);

TEST_F(SpellsTest, TheWitchsStrengthSpellTakesTwoCharmAndGivesTheDrawnStrength) {
  // Y and the first return answer the question; the other two returns are for the waits that
  // follow a cast.
  Type("Y\r\r\r");
  StrengthSpell(a);
  EXPECT_EQ(platform.sent(),
            test::StrengthOffer(false, 10) + test::Typed("Y") + test::StrengthPotion(false, 140));
  EXPECT_EQ(host.player.charm, 8);
  // The player starts with 30 strength, so the draw here is 110. The potion's text takes the new
  // total, 140, while the ritual's text takes only the gain.
  EXPECT_EQ(host.player.strength, 140);
  EXPECT_EQ(a.state.StrengthDone, 1);
  EXPECT_EQ(a.state.SpellDone, 1);
  EXPECT_EQ(a.state.GoldDone + a.state.CharmDone, 0);
}

TEST_F(SpellsTest, TheWizardsRitualTakesTwentyStrengthAndGivesTheDrawnGold) {
  host.player.sex = 5;
  Type("Y\r\r\r");
  GoldRitual(a);
  EXPECT_EQ(platform.sent(),
            test::RitualOffer(true, 30) + test::Typed("Y") + test::RitualPerformed(true, 1098));
  EXPECT_EQ(host.player.strength, 10);
  EXPECT_EQ(host.player.gold, 500 + 1098);
  EXPECT_EQ(a.state.GoldDone, 1);
  EXPECT_EQ(a.state.SpellDone, 1);
}

TEST_F(SpellsTest, TheWizardsCharmSpellTakesTwentyGoldAndGivesTheDrawnCharm) {
  host.player.sex = 5;
  Type("Y\r\r\r");
  CharmSpell(a);
  EXPECT_EQ(platform.sent(),
            test::CharmOffer(true, 500) + test::Typed("Y") + test::CharmPotion(true, 21));
  EXPECT_EQ(host.player.gold, 480);
  EXPECT_EQ(host.player.charm, 21);
  EXPECT_EQ(a.state.CharmDone, 1);
  EXPECT_EQ(a.state.SpellDone, 1);
}

// The offer a spell shows the witch's player with the values `p` before it.
std::string OfferShown(Spell spell, const PlayerRecord& p) {
  // Each offer quotes what the caster will take payment in, so the value must be the one held
  // before the spell runs. A pointer that matches neither test is treated as CharmSpell.
  if (spell == StrengthSpell) return test::StrengthOffer(false, p.charm);
  if (spell == GoldRitual) return test::RitualOffer(false, p.strength);
  return test::CharmOffer(false, static_cast<int>(p.gold));
}

TEST_F(SpellsTest, TheOtherCasterSaysItsOwnLines) {
  // The caster the tests above do not meet, from the offer to the end of the spell; the
  // amounts drawn are those the player got.
  const PlayerRecord start = host.player;
  // The expected text is a function because it depends on the amount drawn, which is known only
  // after the spell has run.
  const struct {
    Spell spell;
    bool wizard;
    std::string (*shown)(const PlayerRecord& after);
  } cases[] = {
      {StrengthSpell, true,
       [](const PlayerRecord& after) {
         return test::StrengthOffer(true, 10) + test::Typed("Y") +
                test::StrengthPotion(true, after.strength);
       }},
      {GoldRitual, false,
       [](const PlayerRecord& after) {
         // Takes off the 500 gold held at the start, which leaves the amount the ritual drew.
         return test::RitualOffer(false, 30) + test::Typed("Y") +
                test::RitualPerformed(false, static_cast<int>(after.gold - 500));
       }},
      {CharmSpell, false,
       [](const PlayerRecord& after) {
         return test::CharmOffer(false, 500) + test::Typed("Y") +
                test::CharmPotion(false, after.charm);
       }},
  };
  for (const auto& c : cases) {
    // A done flag left by an earlier case would bring the refusal, and a changed player would
    // alter the 10, 30 and 500 quoted in the offers, so both are reset.
    a.state = {};
    host.player = start;
    host.player.sex = static_cast<uint8_t>(c.wizard ? 5 : 0);
    platform.ClearSent();
    Type("Y\r\r\r");
    c.spell(a);
    EXPECT_EQ(platform.sent(), c.shown(host.player));
  }
}

// One cast with the player's three values before and after it; performed also decides which keys
// are typed and which flags are expected.
struct PriceCase {
  const char* name;
  Spell spell;
  int16_t charm, strength;
  int32_t gold;
  // After the spell:
  bool performed;
  int16_t charmAfter, strengthAfter;
  int32_t goldAfter;
};

class SpellPriceTest : public SpellsTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(SpellPriceTest, PaysThePriceOnlyWhenThePlayerHasEnough) {
  const PriceCase& c = GetParam();
  host.player.charm = c.charm;
  host.player.strength = c.strength;
  host.player.gold = c.gold;
  const PlayerRecord before = host.player;
  // A player who cannot pay is never asked, so a single return for the PressEnter is all the
  // script needs.
  Type(c.performed ? "Y\r\r\r" : "\r");
  c.spell(a);
  EXPECT_EQ(host.player.charm, c.charmAfter);
  EXPECT_EQ(host.player.strength, c.strengthAfter);
  EXPECT_EQ(host.player.gold, c.goldAfter);
  EXPECT_EQ(a.state.SpellDone, c.performed ? 1 : 0);
  // The sum shows that one spell's flag was set and no other; the text of the case does not say
  // which.
  EXPECT_EQ(a.state.StrengthDone + a.state.GoldDone + a.state.CharmDone, c.performed ? 1 : 0);
  if (!c.performed) {
    // The offer says sorry, waits at PressEnter and clears the screen: no question is asked.
    EXPECT_EQ(platform.sent(), OfferShown(c.spell, before) + test::Typed("") + "\f\r\n");
    EXPECT_FALSE(Sent("]es or ["));
  }
}

// The pairs sit on either side of each price: 2 and 1 charm, 20 and 19 strength, 20 and 19 gold.
// The others pass the top of a field: 32700 + 110 would be 32810 and stops at 32767, and
// 2147483000 + 1098 stops at 2147483647. Charm already at 32767 gains nothing, yet the 20 gold is
// still taken.
INSTANTIATE_TEST_SUITE_P(
    Prices, SpellPriceTest,
    ::testing::Values(
        PriceCase{"StrengthWithTwoCharm", StrengthSpell, 2, 30, 500, true, 0, 140, 500},
        PriceCase{"StrengthWithOneCharm", StrengthSpell, 1, 30, 500, false, 1, 30, 500},
        PriceCase{"StrengthStopsAtTheLargest", StrengthSpell, 10, 32700, 500, true, 8, 32767, 500},
        PriceCase{"RitualWithTwentyStrength", GoldRitual, 10, 20, 500, true, 10, 0, 1598},
        PriceCase{"RitualWithNineteenStrength", GoldRitual, 10, 19, 500, false, 10, 19, 500},
        PriceCase{"RitualStopsAtTheLargest", GoldRitual, 10, 30, 2147483000, true, 10, 10,
                  2147483647},
        PriceCase{"CharmWithTwentyGold", CharmSpell, 10, 30, 20, true, 21, 30, 0},
        PriceCase{"CharmWithNineteenGold", CharmSpell, 10, 30, 19, false, 10, 30, 19},
        PriceCase{"CharmStopsAtTheLargest", CharmSpell, 32767, 30, 500, true, 32767, 30, 480}),
    [](const ::testing::TestParamInfo<PriceCase>& param) { return std::string(param.param.name); });

TEST_F(SpellsTest, ASecondAttemptShowsTheRefusalScreen) {
  struct {
    Spell spell;
    // A pointer to member, so that the loop can set each spell's own flag by the same statement.
    int16_t AdventureState::*done;
    bool ritual;
  } const cases[] = {
      {StrengthSpell, &AdventureState::StrengthDone, false},
      {GoldRitual, &AdventureState::GoldDone, true},
      {CharmSpell, &AdventureState::CharmDone, false},
  };
  for (const auto& c : cases) {
    a.state = {};
    // SpellDone stays 0 here, so the refusal must come from the spell's own flag.
    a.state.*c.done = 1;
    const PlayerRecord before = host.player;
    platform.ClearSent();
    Type("\r");
    c.spell(a);
    EXPECT_EQ(platform.sent(), test::Refusal("Sir Bob", c.ritual));
    EXPECT_EQ(host.player, before);
  }
}

TEST_F(SpellsTest, ASpellCanBeCastOncePerRun) {
  // The first cast uses Y and three returns; the fourth return is for the refusal screen of the
  // second.
  Type("Y\r\r\r\r");
  StrengthSpell(a);
  StrengthSpell(a);
  EXPECT_EQ(host.player.charm, 8);
  EXPECT_EQ(SentCount("That is not a wise choice Sir Bob."), 1u);
}

struct AnswerCase {
  const char* name;
  Spell spell;
  const char* typed;
  size_t offers;   // offer screens shown
  size_t retries;  // retry lines shown
  bool performed;
};

class SpellAnswerTest : public SpellsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SpellAnswerTest, TakesOnlyYOrN) {
  const AnswerCase& c = GetParam();
  Type(c.typed);
  c.spell(a);
  EXPECT_EQ(SentCount("I see you have "), c.offers);
  EXPECT_EQ(SentCount(test::kYesOrNoRetry), c.retries);
  EXPECT_EQ(a.state.SpellDone, c.performed ? 1 : 0);
}

// In "YN\ry\rN\r" the reply YN brings the retry line, the small y after it is not accepted and the
// offer is shown again, and N then declines: two offers, one retry, no cast. At the first question
// a small y is enough, and Enter alone repeats the offer without a retry line.
INSTANTIATE_TEST_SUITE_P(
    Answers, SpellAnswerTest,
    ::testing::Values(AnswerCase{"LowerCaseYes", StrengthSpell, "y\r\r\r", 1, 0, true},
                      // The read after the retry line is taken as typed.
                      AnswerCase{"RetryThenYes", StrengthSpell, "YN\rY\r\r\r", 1, 1, true},
                      AnswerCase{"RetryThenLowerCaseYes", StrengthSpell, "YN\ry\rN\r", 2, 1, false},
                      AnswerCase{"RetryThenNo", CharmSpell, "maybe\rN\r", 1, 1, false},
                      AnswerCase{"EnterAloneShowsTheOfferAgain", CharmSpell, "\rN\r", 2, 0, false},
                      AnswerCase{"RitualRetryThenYes", GoldRitual, "X\rY\r\r\r", 1, 1, true},
                      AnswerCase{"RitualRetryThenEnter", GoldRitual, "X\r\rN\r", 2, 1, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(SpellsTest, DecliningAPotionClearsTheScreenButDecliningTheRitualLeavesItsText) {
  Type("N\r");
  StrengthSpell(a);
  EXPECT_TRUE(platform.sent().ends_with("]o. N\r\n\f\r\n"));
  // RowStartingWith gives 0 when no row matches, so this says the offer has gone from the local
  // screen.
  EXPECT_EQ(RowStartingWith("I see you have"), 0);

  platform.ClearSent();
  Type("N\r");
  GoldRitual(a);
  EXPECT_TRUE(platform.sent().ends_with("]o. N\r\n"));
  EXPECT_NE(RowStartingWith("I see you have 30 points of strength."), 0);
  EXPECT_EQ(a.state.SpellDone, 0);
}

TEST_F(SpellsTest, TheRitualShownAgainIsInTheCyanOfItsQuestion) {
  Type("\rN\r");
  GoldRitual(a);
  // The pieces are joined with nothing between them, so a colour change sent before the second
  // offer would break the match.
  EXPECT_TRUE(Sent("]o. " + test::Typed("") + test::RitualOffer(false, 30) + test::Typed("N")));
  const int row = RowStartingWith(" The Witch says to you,");
  ASSERT_NE(row, 0);
  // Column 2 is read because the line starts with a space.
  EXPECT_EQ(platform.screen().At(row, 2).fg, 3);
}

}  // namespace
}  // namespace cw
