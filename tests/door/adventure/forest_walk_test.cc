#include "door/adventure/forest_walk.h"

#include "door/terminal/program_end.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class ForestWalkTest : public test::AdventureTest {};

const char kMore[] = "\r\r\r\r";  // Enter at the four forest screens' <More>

// The forest screens and the arrival, up to the first line of the cottage menu.
std::string ForestBytes(bool wizard) {
  const std::string more = "\r\n" + test::MoreBytes(true) + "\r\n\f\r\n";
  return "\f\r\n" + Ansi("0;32;40") + " Your standing at the edge of a dense forest shrouded\r\n" +
         "in a dark dense fog, blocking all light from the day,\r\n"
         "whose trees are covered in thick slimy moss.\r\n"
         " The floor of the forest is covered in layers of decayed\r\n"
         "foliage piled up for eons of time, there is a rancid smell\r\n"
         "of decay everywhere.\r\n" +
         more + Ansi("0;34;40") + " Faintly off in the distance, deep inside the forest you\r\n" +
         (wizard ? "here a whisper of chanting, deep and mellow as a gentle wind,\r\n"
                 : "here a whisper of singing, sweet and soft as a gentle breeze,\r\n") +
         "and even though the forest has a frightful aura, you decide\r\n"
         "to venture towards the faint voice deep in the forest.\r\n" +
         more + Ansi("0;33;40") +
         " You are compelled to move forward, even though the dense fog\r\n" +
         "makes it hard to breath. Soon you begin to make out a small\r\n"
         "cottage, build from stones, with a thatch roof, with smoke drifting\r\n"
         "from the chimney. It appears as the voice is coming from within\r\n"
         "the cottage.\r\n"
         "Before you reach the door the voice calls to you, telling you to enter.\r\n" +
         more + Ansi("0;36;40") + "You open the door...., and standing in front of the\r\n" +
         (wizard
              ? Ansi("0;36;40") + "fireplace stands a strong handsome man with white hair.\r\n" +
                    Ansi("0;36;40") + "He bids you to enter and close the door.\r\n"
              : Ansi("0;36;40") + "fireplace stands a beautiful woman with long black hair.\r\n" +
                    "She bids you to enter and close the door.\r\n") +
         more + Ansi("1;32;40") + "A blazing fire warms you in this fragrant cottage.\r\n" +
         Ansi("1;32;40") + "You notice herbs and potions everywhere\r\n" +
         (wizard ? "The Wizard eyes you, I have heard yer name before\r\n"
                 : "The Witch eyes you, I have heard yer name before\r\n") +
         Ansi("1;32;40") + "Sir Bob, what is it you seek.?\r\n";
}

class ForestCasterTest : public ForestWalkTest, public ::testing::WithParamInterface<int> {};

TEST_P(ForestCasterTest, TheCasterIsTheWizardOnlyForSexFive) {
  host.player.sex = static_cast<uint8_t>(GetParam());
  Type(kMore);
  // The cottage menu then waits until the caller is sent back for inactivity.
  RunExpecting(ExitRow::kInactivity, [&] { ForestWalk(a); });
  const std::string expected = ForestBytes(GetParam() == 5);
  EXPECT_EQ(platform.sent().substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Sexes, ForestCasterTest, ::testing::Values(0, 1, 5, 255));

TEST_F(ForestWalkTest, TheArrivalWritesTheNewsOnceEvenWhenTheMenuIsShownAgain) {
  // Enter alone, an invalid letter and a refused PressEnter, then leaving.
  Type(std::string(kMore) + "\rZZ\r\rN\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { ForestWalk(a); });
  EXPECT_EQ(SentCount("Sir Bob, what is it you seek.?"), 3u);
  EXPECT_EQ(platform.memory().GetFile(test::kNewsFile),
            "                     `0Sir Bob `2entered `3Charmwright `2today.\r\n"
            "                                `2-`0=`2-`0=`2-`0=`2-\r\n");
}

}  // namespace
}  // namespace cw
