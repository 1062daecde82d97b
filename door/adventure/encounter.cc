#include "door/adventure/encounter.h"

#include <string>
#include <string_view>

#include "door/adventure/adventure_text.h"
#include "door/adventure/save_visit.h"
#include "door/adventure/value_changes.h"
#include "door/terminal/get_key.h"
#include "door/terminal/return_to_host.h"
#include "door/terminal/send_text.h"
#include "platform/clock.h"

namespace cw {

namespace {

[[noreturn]] void ReturnToTown(Adventure& a) {
  ShowLine(a, ColorGreen, "You return to the 'Other Places' at the edge of Town");
  MorePrompt(a.terminal);
  SaveVisit(a, 1);
  ReturnToHost(a.terminal);
}

// The lucky ending raises charm by 2 (mode 1), the unlucky one lowers it (mode 0).
[[noreturn]] void NightEnding(Adventure& a, int16_t mode) {
  MorePrompt(a.terminal);
  ChangeCharm(a.host.player, mode, 2);
  ShowLine(a, "You awake the next morning to find yourself at");
  ShowLine(a, "the edge of the town near the 'Other Places' and find that your");
  ShowLine(a, mode == 1 ? "charm has gone up 2 Points" : "charm has gone down 2 Points");
  EndLine(a);
  ReturnToTown(a);
}

[[noreturn]] void Declined(Adventure& a) {
  ClearScreen(a.terminal);
  ShowLine(a, ColorMagenta, "Maybe you should have tried your luck.");
  ShowLine(a, " Very well... you may return to the Towns Other Places");
  ShowLine(a, "and take my protection with you.");
  EndLine(a);
  ReturnToTown(a);
}

[[noreturn]] void MakeAPass(Adventure& a) {
  const bool wizard = IsWizard(a);
  if (LuckTest(a)) {
    ShowLine(a, wizard ? "You grab the Wizard and plant a wet kiss on his lips, he smiles"
                       : "You grab the Witch and plant a sweet kiss on her lips, she smiles");
    ShowLine(a, "and up the stairs you both head off to.");
    ShowLine(a, "Later that night you dream you are caried to the edge of the forest");
    ShowLine(a, "by Faires of the Night.");
    NightEnding(a, 1);
  }
  ShowLine(a, wizard ? "You grab the Wizard and plant a wet kiss on his lips, he frounds"
                     : "You grab the Witch and plant a sweet kiss on her lips, she frounds");
  // The backquote is an ordinary character here, not a colour code of the host.
  ShowLine(a, wizard ? "and says..`How dare you be so forward, and waves his hands, mudders"
                     : "and says..`How dare you be so forward, and waves her hands, mudders");
  ShowLine(a, "a few magical words and you black out.");
  NightEnding(a, 0);
}

}  // namespace

bool LuckTest(Adventure& a) {
  const char lastDigit = TimeText(a.terminal.clock.Now())[7];
  return std::string_view("02468").find(lastDigit) != std::string_view::npos;
}

// The texts name no colour of their own, so they keep the colour set last: the green of the
// cottage prompt before the first <More>, white after it.
void Encounter(Adventure& a) {
  EndLine(a);
  ShowLine(a, "You are so excited that you eye the");
  ShowLine(a, ByCaster(a, " Witch as a sexy full bodied female she is",
                       " Wizard as a fine bodied male he is"));
  ShowLine(a, "and ponder your luck for a night of Love.");
  EndLine(a);
  for (;;) {
    LeaveOpen(a, ByCaster(a, "Grab the Witch and head upstairs.? [Y]es or [N]o ",
                          "Grab the Wizard and head upstairs.? [Y]es or [No] "));
    if (ReadYesNo(a)) ClearScreen(a.terminal);
    if (Reply(a) == "N") Declined(a);
    if (Reply(a) == "Y") MakeAPass(a);
    // Anything else asks the question again.
  }
}

}  // namespace cw
