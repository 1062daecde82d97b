// A hundred doors at once on one host directory (nodes 0-99, one PLAYER.DAT of 100
// players, one LOGNOW.TXT), each a whole saving visit, all saving together.
#include <gtest/gtest.h>

#include "tests/support/visit_crowd.h"

namespace cw::test {
namespace {

TEST(Crowd, AHundredDoorsAtOnceLoseNoUpdate) {
  const CrowdResult result = RunVisitCrowd({.doors = 100, .seconds = 240, .faketime = ""});
  for (const std::string& problem : result.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(result.savedVisits, 100);
  // All were under way together: each waited before saving.
  EXPECT_EQ(result.privateDirtyKb.size(), 100u);
  EXPECT_EQ(result.lostUpdates, 0);
}

// The benchmark's board in use: the news file begun and the watch directory there before the
// first door starts. The doors append to the one and listen in the other.
TEST(Crowd, OnABoardInUseEveryVisitIsWholeToo) {
  const CrowdResult result =
      RunVisitCrowd({.doors = 3, .seconds = 60, .faketime = "", .boardInUse = true});
  for (const std::string& problem : result.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(result.savedVisits, 3);
  EXPECT_EQ(result.lostUpdates, 0);
}

}  // namespace
}  // namespace cw::test
