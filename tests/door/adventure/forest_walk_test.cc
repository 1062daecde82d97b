#include "door/adventure/forest_walk.h"

#include "door/terminal/program_end.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class ForestWalkTest : public test::AdventureTest {};

const char kMore[] = "\r\r\r\r";  // Enter at the four forest screens' <More>

class ForestCasterTest : public ForestWalkTest, public ::testing::WithParamInterface<int> {};

TEST_P(ForestCasterTest, TheCasterIsTheWizardOnlyForSexFive) {
  host.player.sex = static_cast<uint8_t>(GetParam());
  Type(kMore);
  // The cottage menu then waits until the caller is sent back for inactivity.
  RunExpecting(ExitRow::kInactivity, [&] { ForestWalk(a); });
  const bool wizard = GetParam() == 5;
  const std::string expected =
      test::ForestWalk(wizard) + test::CottageArrival(wizard) + test::CottageMenu("Sir Bob", "30");
  EXPECT_EQ(platform.sent().substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Sexes, ForestCasterTest, ::testing::Values(0, 1, 5, 255));

TEST_F(ForestWalkTest, TheArrivalWritesTheNewsOnceEvenWhenTheMenuIsShownAgain) {
  // Enter alone, an invalid letter and a refused PressEnter, then leaving.
  Type(std::string(kMore) + "\rZZ\r\rN\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { ForestWalk(a); });
  EXPECT_EQ(SentCount("Sir Bob, what is it you seek.?"), 3u);
  EXPECT_EQ(platform.memory().GetFile(test::kNewsFile), test::NewsEntry("Sir Bob"));
}

}  // namespace
}  // namespace cw
