#include "door/adventure/cottage_menu.h"

#include "door/adventure/forest_walk.h"
#include "door/terminal/program_end.h"
#include "platform/text_file.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class CottageMenuTest : public test::AdventureTest {
 protected:
  // Whether anything was written to a file.
  bool FilesWritten() {
    for (const std::string& entry : platform.memory().log()) {
      if (entry.rfind("read ", 0) != 0 && entry.rfind("open ", 0) != 0) return true;
    }
    return false;
  }
};

const char kStrengthOffer[] = "So you want a spell performed to give you added strength in battle.";
const char kLeaving[] = "Very well... but remember the forest is a dark place to travel with ";

TEST_F(CottageMenuTest, ShowsTheMenuAndLeavesWithoutASpellSavingNothing) {
  Type("N\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  const std::string green = Ansi("0;32;40");
  const std::string magenta = Ansi("0;35;40");
  const std::string expected =
      Ansi("1;32;40") + "Sir Bob, what is it you seek.?\r\n" + "\r\n" + green + "Spell for [" +
      magenta + "S" + green + "]trenght, [" + magenta + "G" + green + "]old, [" + magenta + "C" +
      green + "]harm\r\n" + green + "[" + magenta + "N" + green + "]ever Mind!, [" + magenta + "Y" +
      green + "]our Stats.\r\n" + green + "Your choice, Sir Bob [" + Ansi("0;37;40") + "30" +
      green + "]: " + "N\r\n" + "\f\r\n" + kLeaving + "\r\n" +
      "out my protection. You turn and open the door, exit and close the door.\r\n" + "\r\n" +
      Ansi("1;34;40") + "As you travel down the shrouded path through the forest,\r\n" +
      "the trees as whispering to you to hasten you steps,\r\n"
      "as you exit the forest you here a maniacal laugh\r\n"
      "coming from the direction of the cottage, and you can\r\n"
      "only wonder what it was for.\r\n" +
      Ansi("1;36;40") + "You return to the 'Other Places' at the edge of Town\r\n" +
      test::MoreBytes(true) + "\r\n" + test::ReturnToHostBytes(true);
  EXPECT_EQ(platform.sent(), expected);
  EXPECT_FALSE(FilesWritten());
}

struct MenuCase {
  const char* typed;
  size_t menus;     // cottage menus shown
  size_t messages;  // invalid-letter messages
  size_t stats;     // statistics screens
  bool offer;       // the strength spell's offer was shown
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << test::Typed(c.typed);
}

class CottageReplyTest : public CottageMenuTest, public ::testing::WithParamInterface<MenuCase> {};

// Every case ends by leaving the cottage without a spell.
TEST_P(CottageReplyTest, ActsOnTheReply) {
  const MenuCase& c = GetParam();
  Type(c.typed);
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  EXPECT_EQ(SentCount("Sir Bob, what is it you seek.?"), c.menus);
  EXPECT_EQ(SentCount("Try entering a Valid Letter {S},{G},{C},{N} or {Y}...Press any Key"),
            c.messages);
  EXPECT_EQ(SentCount("Player Stats for "), c.stats);
  EXPECT_EQ(Sent(kStrengthOffer), c.offer);
  EXPECT_TRUE(Sent(kLeaving));
  EXPECT_FALSE(FilesWritten());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CottageReplyTest,
    ::testing::Values(
        MenuCase{"n\r\r", 1, 0, 0, false},
        // Lower-case letters act like capitals; a declined offer is no spell.
        MenuCase{"s\rN\rN\r\r", 2, 0, 0, true},
        // Enter alone shows the menu again without a message.
        MenuCase{"\rN\r\r", 2, 0, 0, false},
        // Any other reply gets the message; a capital letter typed at its PressEnter is acted on.
        MenuCase{"SG\rS\rN\rN\r\r", 2, 1, 0, true}, MenuCase{"SG\rs\rN\r\r", 2, 1, 0, false},
        MenuCase{"SG\rY\r\rN\r\r", 2, 1, 1, false}, MenuCase{"SG\rN\r\r", 1, 1, 0, false},
        // The statistics screen's reply is acted on as typed; a capital Y there shows the menu
        // again instead of ending the program.
        MenuCase{"Y\rS\rN\rN\r\r", 2, 0, 1, true}, MenuCase{"Y\rs\rN\r\r", 2, 0, 1, false},
        MenuCase{"Y\rY\rN\r\r", 2, 0, 1, false}, MenuCase{"y\rN\r\r", 1, 0, 1, false}));

TEST_F(CottageMenuTest, TheInvalidLetterMessageIsABrightRedLineThenPressEnterAndAClearScreen) {
  Type("SG\rs\rN\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  EXPECT_TRUE(Sent("]: SG\r\n" + Ansi("1;31;40") +
                   "Try entering a Valid Letter {S},{G},{C},{N} or {Y}...Press any Key\r\n" +
                   test::PressEnterBytes(true) + "s\r\n\f\r\n" + Ansi("1;32;40") +
                   "Sir Bob, what is it you seek.?"));
}

TEST_F(CottageMenuTest, NeverMindLeadsToTheEncounterOnceASpellWasPerformed) {
  a.state.SpellDone = 1;
  Type("N\rN\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  EXPECT_TRUE(Sent("Grab the Witch and head upstairs.? [Y]es or [N]o "));
  EXPECT_FALSE(Sent(kLeaving));
  EXPECT_NE(platform.memory().GetFile(test::kDropFile), test::DropFileText());
}

TEST_F(CottageMenuTest, AVisitSavesTheSpellAndTheForestFightsCorrection) {
  host.player.forestFights = -3;
  // The forest, the statistics, the strength spell, then never mind and decline.
  Type("\r\r\r\rY\r\rS\rY\r\r\rN\rN\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { ForestWalk(a); });
  const PlayerRecord stored = StoredPlayer();
  EXPECT_EQ(stored.forestFights, 0);
  EXPECT_EQ(stored.charm, 8);
  EXPECT_EQ(stored.strength, 30 + 110);  // the draw of second 0 for a level-1 player
  EXPECT_EQ(stored.gold, 500);
  EXPECT_EQ(SplitLines(platform.memory().GetFile(test::kDropFile).value())[4], "30");
  EXPECT_TRUE(platform.memory().HasFile(test::kNewsFile));
}

}  // namespace
}  // namespace cw
