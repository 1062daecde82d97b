// The title screen and main menu as the caller receives them, byte for byte, with the ANSI
// colour table and with the plain one.
#include <gtest/gtest.h>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

// The credits lines are the door's own words.
const char* const kCredits[] = {"A walk through the misty forest to a cottage of old magic,",
                                "where strength, gold and charm are for sale at a price,",
                                "each spell once a visit, for those who dare to ask."};
const char kCreditsLabel[] = "This door: ";
const char kCreditsText[] = "rebuilt for Linux nodes from its classic design.";

struct TitleCase {
  const char* label;
  std::vector<std::string> host;  // cwhost options for the drop file
  bool sequences;                 // the ANSI colour table is loaded
  bool ansiEnabled;               // the screen says ANSI ENABLED
  const char* minutes;            // as the title shows them
  const char* gold;
};

// The bytes from the start of the run to the main menu's prompt: the form feed after the
// whole screen is cleared, the frame's 80 yellow blanks, then the title screen and the menu.
std::string ExpectedTitle(const TitleCase& c) {
  const auto colour = [&](const std::string& sequence) { return c.sequences ? sequence : ""; };
  using namespace ansi;
  std::string t = "\f\r\n";
  t += colour(kYellow) + std::string(80, ' ') + "\r\n";
  t += colour(kGreen) + "\f\r\n";
  t += colour(kBrightGreen) + "Charmwright,\r\n";
  t += colour(kBrightGreen) + "An IGM for:\r\n";
  t += colour(kBrightRed) + "Legend of the Red Dragon\r\n";
  t += "\r\n";
  t += c.ansiEnabled ? colour(kBlinkBlue) + "ANSI ENABLED" + colour(kBlack) + "\r\n"
                     : "ANSI DISABLED\r\n";
  t += colour(kYellow) + "Node 1 Active\r\n";
  t += "\r\n";
  t += colour(kBrightBlue) + kCredits[0] + "\r\n" + kCredits[1] + "\r\n" + kCredits[2] + "\r\n";
  t += colour(kBlue) + kCreditsLabel + colour(kCyan) + kCreditsText + "\r\n";
  t += colour(kBrightMagenta) + "Compiled 11/04/95: Version 1.02a     \r\n";
  t += colour(kGrey) + std::string(72, '+') + "\r\n";
  t += "\r\n";
  t += colour(kGreen) + "       Welcome " + colour(kBrightGreen) + "Sir Bob\r\n";
  t += colour(kGreen) + "     Time Left = " + colour(kBrightCyan) + c.minutes + colour(kGreen) +
       " Minutes\r\n";
  t += colour(kGreen) + "Your Weapon is " + colour(kBrightCyan) + "  Long Sword\r\n";
  t += colour(kGreen) + "     Your Gold = " + colour(kBrightCyan) + c.gold + "\r\n";
  t += colour(kGreen) + "Your Armour is " + colour(kBrightCyan) + "Chain Mail\r\n";
  t += "\r\n";
  t += colour(kGreen) + "[" + colour(kBrightGreen) + "E" + colour(kGreen) + "]" + colour(kBrown) +
       "nter the Misty Forest! " + colour(kBlue) + "[" + colour(kMagenta) + "T" + colour(kBlue) +
       "]" + colour(kBrightBlue) + "odays Happenings\r\n";
  t += colour(kGreen) + "[" + colour(kBrightGreen) + "Y" + colour(kGreen) + "]" + colour(kGreen) +
       "our Stats. " + colour(kGreen) + "[" + colour(kMagenta) + "R" + colour(kGreen) + "]" +
       colour(kGreen) + "eturn to the 'Other Place'\r\n";
  t += colour(kGreen) + "Your command, " + colour(kMagenta) + "Sir Bob  > ";
  return t;
}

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
    EXPECT_EQ(Printable(visit.Received()), Printable(ExpectedTitle(c)));
  }
}

}  // namespace
}  // namespace cw::test
