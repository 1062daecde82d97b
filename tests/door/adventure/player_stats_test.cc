/*
 * Shows the statistics screen for the fixture's player and compares the bytes sent to the caller,
 * then looks at what the call leaves behind: the corrected record, the typed reply and a cleared
 * local screen. A reply must be queued before each call, because the screen ends with a
 * PressEnter.
 */
#include "door/adventure/player_stats.h"

#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class PlayerStatsTest : public test::AdventureTest {};

TEST_F(PlayerStatsTest, ShowsSeventeenLinesInRedWithTheValuesInColumn27) {
  PlayerRecord& p = host.player;
  // Negative forest fights are shown as 0 and set to 0 in the record, while the experience of -5
  // below is shown as it is.
  p.forestFights = -3;
  p.horse = 2;
  p.gold = 2147483647;
  // The weapon is shown without the blanks on either side, so its value also starts in column 27.
  p.weapon = FixedWidth("  Long Sword", 20);
  p.experience = -5;
  Type("x\r");
  ShowPlayerStats(a);
  // Labels are right-aligned to end in column 23 and " = " fills columns 24 to 26: 14 blanks and
  // the 9 letters of "Hitpoints" make 23.
  const std::string expected = "\f\r\n" + Ansi("0;31;40") +
                               "                         Player Stats for " + Ansi("1;31;40") +
                               "Sir Bob\r\n" + Ansi("0;35;40") + std::string(79, '@') + "\r\n" +
                               "\r\n" + Ansi("0;31;40") + "              Hitpoints = 20\r\n" +
                               "         Hit Points Max = 25\r\n"
                               "            Your Weapon = Long Sword\r\n"
                               "     Forest Fights left = 0\r\n"
                               "      Human Fights left = 3\r\n"
                               "         Gold in pocket = 2147483647\r\n"
                               "           Gold in Bank = 1000\r\n"
                               "       Defense Strength = 5\r\n"
                               "         Total Strength = 30\r\n"
                               "            Charm Level = 10\r\n"
                               "     Your current Level = 1\r\n"
                               "         Your Armour is = Leather\r\n"
                               "         Number of Gems = 2\r\n"
                               "     Your experience is = -5\r\n"
                               "Times you've been Layed = 1\r\n"
                               "      You have no Horse\r\n"
                               "     Number of children = 0\r\n" +
                               test::PressEnter() + test::Typed("x") + "\f\r\n";
  EXPECT_EQ(platform.sent(), expected);
  // The correction stays in the record held in memory, to be saved with it.
  EXPECT_EQ(host.player.forestFights, 0);
  // The reply is left as typed for the calling menu, and the screen is clear.
  EXPECT_EQ(t.state.InputLine, "x");
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

// A value of 2 or -1 counts as no horse, so a test for non-zero would be wrong. The two lines
// differ by one leading blank, which makes both end in column 23.
TEST_F(PlayerStatsTest, OnlyAHorseValueOfOneShowsAHorse) {
  struct {
    int16_t horse;
    const char* line;
  } const cases[] = {{1, "       You have a Horse\r\n"},
                     {0, "      You have no Horse\r\n"},
                     {2, "      You have no Horse\r\n"},
                     {-1, "      You have no Horse\r\n"}};
  for (const auto& c : cases) {
    host.player.horse = c.horse;
    // Without this, a line sent for an earlier case could satisfy the check of a later one.
    platform.ClearSent();
    Type("\r");
    ShowPlayerStats(a);
    EXPECT_TRUE(Sent(c.line)) << c.horse;
  }
}

}  // namespace
}  // namespace cw
