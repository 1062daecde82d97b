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

const char kInvalidLetter[] = "Try entering a Valid Letter {S},{G},{C},{N} or {Y}...Press any Key";

TEST_F(CottageMenuTest, ShowsTheMenuAndLeavesWithoutASpellSavingNothing) {
  Type("N\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  const std::string expected =
      test::CottageMenu("Sir Bob", "30") + test::Typed("N") + test::LeaveCottage();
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
  *os << test::ShowKeys(c.typed);
}

class CottageReplyTest : public CottageMenuTest, public ::testing::WithParamInterface<MenuCase> {};

// Every case ends by leaving the cottage without a spell.
TEST_P(CottageReplyTest, ActsOnTheReply) {
  const MenuCase& c = GetParam();
  Type(c.typed);
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  EXPECT_EQ(SentCount("Sir Bob, what is it you seek.?"), c.menus);
  EXPECT_EQ(SentCount(kInvalidLetter), c.messages);
  EXPECT_EQ(SentCount("Player Stats for "), c.stats);
  EXPECT_EQ(Sent(test::StrengthOffer(false, 10)), c.offer);
  EXPECT_TRUE(platform.sent().ends_with(test::LeaveCottage()));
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
  EXPECT_TRUE(Sent("]: " + test::Typed("SG") + Ansi("1;31;40") + kInvalidLetter + "\r\n" +
                   test::PressEnter() + test::Typed("s") + "\f\r\n" +
                   test::CottageMenu("Sir Bob", "30")));
}

TEST_F(CottageMenuTest, NeverMindLeadsToTheEncounterOnceASpellWasPerformed) {
  a.state.SpellDone = 1;
  Type("N\rN\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { CottageMenu(a); });
  EXPECT_EQ(platform.sent(), test::CottageMenu("Sir Bob", "30") + test::Typed("N") +
                                 test::EncounterQuestion(false) + test::Typed("N") +
                                 test::Declined());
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
