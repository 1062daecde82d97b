// The title screen and main menu as the caller receives them, byte for byte, with the ANSI
// colour table and with the plain one.
#include <gtest/gtest.h>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

struct TitleCase {
  const char* label;
  std::vector<std::string> host;  // cwhost options for the drop file
  bool sequences;                 // the ANSI colour table is loaded
  bool ansiEnabled;               // the screen says ANSI ENABLED
  const char* minutes;            // as the title shows them
  const char* gold;
};

const TitleCase kTitleCases[] = {
    {.label = "ANSI 3",
     .host = {"--ansi", "3", "--ansi-requested", "yes"},
     .sequences = true,
     .ansiEnabled = true,
     .minutes = "29",
     .gold = "0"},
    {.label = "ANSI 0 and NO",
     .host = {"--ansi", "0", "--ansi-requested", "no", "--minutes", "45"},
     .sequences = false,
     .ansiEnabled = false,
     .minutes = "44",
     .gold = "2147483647"},
    // Requested ANSI colours the caller's screen, but the title goes by line 2 alone.
    {.label = "ANSI 0 and YES",
     .host = {"--ansi", "0", "--ansi-requested", "yes"},
     .sequences = true,
     .ansiEnabled = false,
     .minutes = "29",
     .gold = "7"},
};

TEST(E2eTitleScreen, CallerReceivesTheTitleAndMenuByteForByte) {
  for (const TitleCase& c : kTitleCases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> host = c.host;
    host.push_back("--player");
    host.push_back(std::string("name=`2Sir `0Bob,weapon=  Long Sword,armour=Chain Mail,gold=") +
                   c.gold);
    HostNode node(host);
    // Frozen, so that the minutes shown are those of the drop file less one.
    DoorVisit visit(node, {CallerLine::kCom1, kEvenSecond});
    ASSERT_TRUE(visit.Await("  > "));
    // The bytes from the start of the run to the main menu's prompt.
    EXPECT_EQ(Printable(visit.Received()), Printable(TitleScreen({.colours = c.sequences,
                                                                  .ansiEnabled = c.ansiEnabled,
                                                                  .name = "Sir Bob",
                                                                  .minutes = c.minutes,
                                                                  .weapon = "  Long Sword",
                                                                  .gold = c.gold,
                                                                  .armour = "Chain Mail"})));
  }
}

}  // namespace
}  // namespace cw::test
