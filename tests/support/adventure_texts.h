// What the caller receives from the adventure, piece by piece, with the ANSI colour table:
// the texts and colours of each screen, lines ended by CR LF. Each piece starts where the
// door starts writing and ends where it waits; what the caller types is not in them (an
// answer comes back as its echo and CR LF: Typed). The unit tests of the adventure compare
// what the scripted platform sent with them, the end-to-end tests what a caller received.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace cw::test {

// The colour sequences the door sends with ANSI on.
namespace ansi {
inline const std::string kBlinkBlue = "\x1b[5;34;40m";
inline const std::string kBlue = "\x1b[0;34;40m";
inline const std::string kGreen = "\x1b[0;32;40m";
inline const std::string kCyan = "\x1b[0;36;40m";
inline const std::string kRed = "\x1b[0;31;40m";
inline const std::string kMagenta = "\x1b[0;35;40m";
inline const std::string kBrown = "\x1b[0;33;40m";
inline const std::string kGrey = "\x1b[0;37;40m";
inline const std::string kBrightBlue = "\x1b[1;34;40m";
inline const std::string kBrightGreen = "\x1b[1;32;40m";
inline const std::string kBrightCyan = "\x1b[1;36;40m";
inline const std::string kBrightRed = "\x1b[1;31;40m";
inline const std::string kBrightMagenta = "\x1b[1;35;40m";
inline const std::string kYellow = "\x1b[1;33;40m";
inline const std::string kWhite = "\x1b[1;37;40m";
inline const std::string kBlack = "\x1b[0;40;;40m";
}  // namespace ansi

// What ReturnToHost sends: an empty line, a form feed, the square in bright blue, a form feed;
// with the plain colour table no colour.
std::string ReturnToHostText(bool colours = true);

// Each line followed by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines);
// The echo of an answer and the end of its line.
std::string Typed(std::string_view answer);
std::string More();        // "<More>" in white
std::string PressEnter();  // "Press [ENTER] to continue..." in its colours

// What the title screen shows of the player and the line; the minutes are those shown.
struct TitleShown {
  bool colours = true;      // the ANSI colour table is loaded
  bool ansiEnabled = true;  // the screen says ANSI ENABLED
  std::string name;
  std::string minutes;
  std::string weapon;
  std::string gold;
  std::string armour;
};
// From the form feed after the whole screen is cleared (the frame's 80 yellow blanks, the
// title screen and the menu) to the main menu's prompt.
std::string TitleScreen(const TitleShown& shown);

// From the form feed that starts the forest to the form feed after the fourth screen, Enter
// typed at each <More>.
std::string ForestWalk(bool wizard);
std::string CottageArrival(bool wizard);
// The menu and its prompt, "Your choice, <name> [<minutes>]: ".
std::string CottageMenu(const std::string& name, const std::string& minutes);

// An offer, up to its question, or with too little to pay up to its PressEnter.
std::string StrengthOffer(bool wizard, int charm);
std::string RitualOffer(bool wizard, int strength);
std::string CharmOffer(bool wizard, int gold);
// What follows Y at an offer, Enter typed at each <More>, up to the form feed before the
// cottage menu.
std::string StrengthPotion(bool wizard, int newStrength);
std::string RitualPerformed(bool wizard, int gain);
std::string CharmPotion(bool wizard, int newCharm);
// A second try, up to the form feed after its PressEnter (Enter typed).
std::string Refusal(const std::string& name, bool ritual);

// The line a question of Y or N shows after any other reply.
inline constexpr char kYesOrNoRetry[] = "Try entering a Valid Letter {Y} or {N}..Press any Key\r\n";

// From the empty line that follows N at the cottage menu to the question.
std::string EncounterQuestion(bool wizard);
// The question alone, as it is shown again after a reply it does not take.
std::string EncounterPrompt(bool wizard);
// What follows Y at the question, up to the first <More>.
std::string Pass(bool wizard, bool lucky);
// From Enter at that <More> to the end of the program.
std::string NightEnding(bool lucky);
// What follows N at the question, to the end of the program.
std::string Declined();
// What follows N at the cottage menu without a spell, to the end of the program.
std::string LeaveCottage();

// The two lines of daily news that a visit to the cottage appends, for a player shown as
// `name`.
std::string NewsEntry(const std::string& name);

// The first decimal number (with its sign) right after the first `marker` in `text`.
std::optional<long> NumberAfter(std::string_view text, std::string_view marker);
// The strength the caller was shown after the strength spell, and the minutes shown at the
// last cottage prompt.
std::optional<int> ShownStrength(std::string_view received);
std::optional<int> ShownMinutes(std::string_view received);
// The minutes of every cottage menu's prompt replaced by "#", for a clock that runs.
std::string MaskMinutes(std::string text);
// Whether every Esc in `text` begins one of the colour sequences above: the caller gets no
// other control sequence.
::testing::AssertionResult OnlyColourSequences(std::string_view text);

}  // namespace cw::test
