#include "door/adventure/spells.h"

#include <vector>

#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class SpellsTest : public test::AdventureTest {};

using Spell = void (*)(Adventure&);

const char kRetry[] = "Try entering a Valid Letter {Y} or {N}..Press any Key\r\n";
const std::string kGreen = Ansi("0;32;40");
const std::string kBrightGreen = Ansi("1;32;40");
const std::string kCyan = Ansi("0;36;40");
const std::string kBrightCyan = Ansi("1;36;40");
const std::string kMoreAndClear = test::MoreBytes(true) + "\r\n\f\r\n";

std::string PotionQuestion() {
  return kGreen + " Do you want the Spell, [" + kBrightGreen + "Y" + kGreen + "]es or [" +
         kBrightGreen + "N" + kGreen + "]o. ";
}

TEST_F(SpellsTest, TheWitchsStrengthSpellTakesTwoCharmAndGivesTheDrawnStrength) {
  Type("Y\r\r\r");
  StrengthSpell(a);
  const std::string expected =
      "\f\r\n" + Ansi("1;34;40") + " The Witch says to you,\r\n" + kBrightCyan +
      "So you want a spell performed to give you added strength in battle.\r\n" +
      "It is a good choice, but it will cost you some of your charm\r\n" + Ansi("1;31;40") +
      "so i may stay sweet and lusty.\r\n" + kGreen + "I see you have 10 points of charm. \r\n" +
      "For this spell it will drain you of 2 points.\r\n" + "\r\n" + PotionQuestion() + "Y\r\n" +
      "\f\r\n" + kGreen + " Very well... but remember the amount of strength\r\n" +
      "is at best a random amount, based on whats in your heart.\r\n"
      " I mix this Red and Blue elixir, and in goes the moss from an\r\n"
      "Oak tree. As my will so mote it be.!\r\n"
      "As the elixir boils you feel a little less charming\r\n"
      "and you realize the room grows a little dimmer.\r\n"
      " The Witch gives you the Potion and you drink it, you\r\n" +
      kGreen + "feel warm and excited.\r\n" + kMoreAndClear + Ansi("1;35;40") +
      "You Feel Stronger and your Strength has been.\r\n" + "increased to 140\r\n" + kMoreAndClear;
  EXPECT_EQ(platform.sent(), expected);
  EXPECT_EQ(host.player.charm, 8);
  EXPECT_EQ(host.player.strength, 140);
  EXPECT_EQ(a.state.StrengthDone, 1);
  EXPECT_EQ(a.state.SpellDone, 1);
  EXPECT_EQ(a.state.GoldDone + a.state.CharmDone, 0);
}

TEST_F(SpellsTest, TheWizardsRitualTakesTwentyStrengthAndGivesTheDrawnGold) {
  host.player.sex = 5;
  Type("Y\r\r\r");
  GoldRitual(a);
  const std::string expected =
      std::string("\f\r\n") + " The Wizard says to you,\r\n" +
      "So you want a spell performed to gain more Gold to help you win\r\n"
      "the battle. A good choice, but it will cost you some of your strength\r\n"
      "so i may stay potent and sensual.\r\n"
      "I see you have 30 points of strength.\r\n"
      "For this Ritual it will drain you of 20 points.\r\n"
      "\r\n" +
      kCyan + "Do you want the Ritual, [" + kBrightCyan + "Y" + kCyan + "]es or [" + kBrightCyan +
      "N" + kCyan + "]o. " + "Y\r\n" + "\f\r\n" + kGreen +
      " Very well... but remember the amount of Gold\r\n" +
      "is at best a random amount, based on whats in your heart.\r\n" + "\r\n" + Ansi("0;31;40") +
      "Round times three i spin thee, in the cauldron of despair\r\n" +
      "i place this lead of earthly ware.!\r\n"
      "The cauldron boils of mystic lair and gives off\r\n"
      "a stench of burning hair. Round and round three times three.\r\n" +
      kCyan + "In the cauldron let us see....\r\n" + "\r\n" + Ansi("1;34;40") +
      "You suddenly feel weaker and lean against the cauldron\r\n" +
      "You look in the cauldron and find...." + test::MoreBytes(true) + "\r\n" + Ansi("1;33;40") +
      "1098 pieces of Gold.\r\n" + kBrightGreen + "The Wizard gives you the Gold " +
      "and you are excited.\r\n" + kMoreAndClear;
  EXPECT_EQ(platform.sent(), expected);
  EXPECT_EQ(host.player.strength, 10);
  EXPECT_EQ(host.player.gold, 500 + 1098);
  EXPECT_EQ(a.state.GoldDone, 1);
  EXPECT_EQ(a.state.SpellDone, 1);
}

TEST_F(SpellsTest, TheWizardsCharmSpellTakesTwentyGoldAndGivesTheDrawnCharm) {
  host.player.sex = 5;
  Type("Y\r\r\r");
  CharmSpell(a);
  const std::string expected =
      "\f\r\n" + Ansi("1;31;40") + " The Wizard says to you,\r\n" + kBrightCyan +
      "So you want a spell performed to give you added charm to sway the.\r\n" +
      "opposite sex, it is a good choice, but it will cost you some of your Gold\r\n" +
      Ansi("0;34;40") + "so i may buy the tools i need.\r\n" + kGreen +
      "I see you have 500 pieces of Gold. \r\n" +
      "For this spell it will cost you of 20 pieces of Gold.\r\n" + "\r\n" + PotionQuestion() +
      "Y\r\n" + "\f\r\n" + kGreen + " Very well... but remember the amount of charm\r\n" +
      "is at best a random amount, based on whats in your heart.\r\n"
      " I mix this Green and Brown elixir, and in goes the root from an\r\n"
      "Oak tree. As my will so mote it be.!\r\n"
      "As the brew boils you pay the Gold\r\n"
      "and you realize your pockets are lighter.\r\n"
      " The Wizard gives you the Potion and you drink it, you\r\n" +
      kGreen + "feel sweet and excited.\r\n" + kMoreAndClear + Ansi("1;35;40") +
      "You Feel very Charming and ready to help any one.\r\n" + "Your Charm increased to 21\r\n" +
      kMoreAndClear;
  EXPECT_EQ(platform.sent(), expected);
  EXPECT_EQ(host.player.gold, 480);
  EXPECT_EQ(host.player.charm, 21);
  EXPECT_EQ(a.state.CharmDone, 1);
  EXPECT_EQ(a.state.SpellDone, 1);
}

TEST_F(SpellsTest, TheOtherCasterSaysItsOwnLines) {
  struct {
    Spell spell;
    int sex;
    std::vector<std::string> lines;
  } const cases[] = {
      {StrengthSpell,
       5,
       {Ansi("1;31;40") + " The Wizard says to you,\r\n",
        Ansi("0;34;40") + "so i may stay strong and appealing.\r\n",
        " The Wizard gives you the Potion and you drink it, you\r\n"}},
      {GoldRitual,
       0,
       {"\f\r\n The Witch says to you,\r\n", "so i may stay young and vibrant.\r\n",
        kBrightGreen + "The Witch gives you the Gold and you are excited.\r\n"}},
      {CharmSpell,
       0,
       {Ansi("1;34;40") + " The Witch says to you,\r\n",
        Ansi("1;31;40") + "so i may buy the female things i need.\r\n",
        " The Witch gives you the Potion and you drink it, you\r\n"}},
  };
  for (const auto& c : cases) {
    a.state = {};
    host.player.sex = static_cast<uint8_t>(c.sex);
    platform.ClearSent();
    Type("Y\r\r\r");
    c.spell(a);
    for (const std::string& line : c.lines) EXPECT_TRUE(Sent(line)) << line;
  }
}

struct PriceCase {
  const char* name;
  Spell spell;
  int16_t charm, strength;
  int32_t gold;
  // After the spell:
  bool performed;
  int16_t charmAfter, strengthAfter;
  int32_t goldAfter;
  const char* sorry;  // the line shown when the price cannot be paid
};

class SpellPriceTest : public SpellsTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(SpellPriceTest, PaysThePriceOnlyWhenThePlayerHasEnough) {
  const PriceCase& c = GetParam();
  host.player.charm = c.charm;
  host.player.strength = c.strength;
  host.player.gold = c.gold;
  Type(c.performed ? "Y\r\r\r" : "\r");
  c.spell(a);
  EXPECT_EQ(host.player.charm, c.charmAfter);
  EXPECT_EQ(host.player.strength, c.strengthAfter);
  EXPECT_EQ(host.player.gold, c.goldAfter);
  EXPECT_EQ(a.state.SpellDone, c.performed ? 1 : 0);
  EXPECT_EQ(a.state.StrengthDone + a.state.GoldDone + a.state.CharmDone, c.performed ? 1 : 0);
  if (!c.performed) {
    // The offer says so, waits at PressEnter and clears the screen: no question is asked.
    EXPECT_TRUE(platform.sent().ends_with(std::string(c.sorry) + "\r\n" +
                                          test::PressEnterBytes(true) + "\r\n\f\r\n"));
    EXPECT_FALSE(Sent("]es or ["));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Prices, SpellPriceTest,
    ::testing::Values(
        PriceCase{"StrengthWithTwoCharm", StrengthSpell, 2, 30, 500, true, 0, 140, 500, ""},
        PriceCase{"StrengthWithOneCharm", StrengthSpell, 1, 30, 500, false, 1, 30, 500,
                  " Sorry for this spell you do not have enough charm."},
        PriceCase{"StrengthStopsAtTheLargest", StrengthSpell, 10, 32700, 500, true, 8, 32767, 500,
                  ""},
        PriceCase{"RitualWithTwentyStrength", GoldRitual, 10, 20, 500, true, 10, 0, 1598, ""},
        PriceCase{"RitualWithNineteenStrength", GoldRitual, 10, 19, 500, false, 10, 19, 500,
                  " Sorry for this Ritual you do not have enough Strength."},
        PriceCase{"RitualStopsAtTheLargest", GoldRitual, 10, 30, 2147483000, true, 10, 10,
                  2147483647, ""},
        PriceCase{"CharmWithTwentyGold", CharmSpell, 10, 30, 20, true, 21, 30, 0, ""},
        PriceCase{"CharmWithNineteenGold", CharmSpell, 10, 30, 19, false, 10, 30, 19,
                  " Sorry for this spell you do not have enough Gold."},
        PriceCase{"CharmStopsAtTheLargest", CharmSpell, 32767, 30, 500, true, 32767, 30, 480, ""}),
    [](const ::testing::TestParamInfo<PriceCase>& param) { return std::string(param.param.name); });

TEST_F(SpellsTest, ASecondAttemptShowsTheRefusalScreen) {
  struct {
    Spell spell;
    int16_t AdventureState::*done;
    std::string colour;
    const char* warning;
  } const cases[] = {
      {StrengthSpell, &AdventureState::StrengthDone, Ansi("0;35;40"),
       "Trying that potion more than once a day could kill you."},
      {GoldRitual, &AdventureState::GoldDone, Ansi("0;31;40"),
       "Trying that Ritual more than once a day could kill you."},
      {CharmSpell, &AdventureState::CharmDone, Ansi("0;35;40"),
       "Trying that potion more than once a day could kill you."},
  };
  for (const auto& c : cases) {
    a.state = {};
    a.state.*c.done = 1;
    const PlayerRecord before = host.player;
    platform.ClearSent();
    Type("\r");
    c.spell(a);
    EXPECT_EQ(platform.sent(), "\f\r\n" + c.colour + "That is not a wise choice Sir Bob.\r\n" +
                                   c.warning + "\r\n" + kGreen + "Please try another...\r\n" +
                                   "\r\n" + test::PressEnterBytes(true) + "\r\n\f\r\n");
    EXPECT_EQ(host.player, before);
  }
}

TEST_F(SpellsTest, ASpellCanBeCastOncePerRun) {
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
  EXPECT_EQ(SentCount(kRetry), c.retries);
  EXPECT_EQ(a.state.SpellDone, c.performed ? 1 : 0);
}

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
  const std::string again = "]o. \r\n\f\r\n The Witch says to you,\r\n";
  EXPECT_TRUE(Sent(again));
  const int row = RowStartingWith(" The Witch says to you,");
  ASSERT_NE(row, 0);
  EXPECT_EQ(platform.screen().At(row, 2).fg, 3);
}

}  // namespace
}  // namespace cw
