/*
 * Runs the cottage as an endless loop: show the menu, read a reply, act on one letter, show the
 * menu again. The actions share the terminal's single reply, so a screen that reads a key can hand
 * the loop its next choice. SpellDone decides whether N leads out to the host or into the
 * encounter.
 */
#include "door/adventure/cottage_menu.h"

#include "door/adventure/adventure_text.h"
#include "door/adventure/encounter.h"
#include "door/adventure/player_stats.h"
#include "door/adventure/save_visit.h"
#include "door/adventure/spells.h"
#include "door/terminal/get_key.h"
#include "door/terminal/return_to_host.h"
#include "door/terminal/send_text.h"
#include "platform/basic_text.h"

namespace cw {

void ShowCottageMenu(Adventure& a) {
  ShowLine(a, ColorBrightGreen, a.host.PlayerName + ", what is it you seek.?");
  EndLine(a);
  // Only the last piece of each row goes through ShowLine, which joins the two-coloured pieces
  // into one row.
  Show(a, ColorGreen, "Spell for [");
  Show(a, ColorMagenta, "S");
  Show(a, ColorGreen, "]trenght, [");
  Show(a, ColorMagenta, "G");
  Show(a, ColorGreen, "]old, [");
  Show(a, ColorMagenta, "C");
  ShowLine(a, ColorGreen, "]harm");
  Show(a, ColorGreen, "[");
  Show(a, ColorMagenta, "N");
  Show(a, ColorGreen, "]ever Mind!, [");
  Show(a, ColorMagenta, "Y");
  ShowLine(a, ColorGreen, "]our Stats.");
}

void CottageMenu(Adventure& a) {
  for (;;) {
    ShowCottageMenu(a);
    Show(a, ColorGreen, "Your choice, " + a.host.PlayerName + " [");
    Show(a, ColorGrey, TrimLeft(a.terminal.state.ShownMinutes));
    Show(a, ColorGreen, "]: ");
    // Sends no text of its own, but keeps the line open so that the reply is typed after the
    // prompt.
    LeaveOpen(a);
    ReadReply(a);
    if (ReplyNeedsRetry(a, "SGCNY")) {
      ShowLine(a, ColorBrightRed,
               "Try entering a Valid Letter {S},{G},{C},{N} or {Y}...Press any Key");
      PressEnter(a.terminal);  // its reply is acted on as typed
      ClearScreen(a.terminal);
    }
    if (Reply(a) == "Y") ShowPlayerStats(a);  // its PressEnter gives the reply
    // Tested again because the reply may have changed since ReadReply: S typed at the statistics
    // screen casts the strength spell at once, while a small s or Enter brings back the menu.
    if (!ReplyIsOneOf(a, "SGCNY")) continue;
    // A copy, so that replies read inside an action cannot set off a second one below.
    const char letter = Reply(a)[0];
    if (letter == 'N') {
      // LeaveCottage does not return, so Encounter is reached only with SpellDone set.
      if (a.state.SpellDone == 0) LeaveCottage(a);
      Encounter(a);
    }
    if (letter == 'S') StrengthSpell(a);
    if (letter == 'G') GoldRitual(a);
    if (letter == 'C') CharmSpell(a);
    // A capital Y typed at the statistics screen's PressEnter shows the menu again, like
    // every other reply the menu does not act on.
  }
}

void LeaveCottage(Adventure& a) {
  ClearScreen(a.terminal);
  ShowLine(a, "Very well... but remember the forest is a dark place to travel with ");
  ShowLine(a, "out my protection. You turn and open the door, exit and close the door.");
  EndLine(a);
  // This colour holds for the four lines after it, which name none.
  ShowLine(a, ColorBrightBlue, "As you travel down the shrouded path through the forest,");
  ShowLine(a, "the trees as whispering to you to hasten you steps,");
  ShowLine(a, "as you exit the forest you here a maniacal laugh");
  ShowLine(a, "coming from the direction of the cottage, and you can");
  ShowLine(a, "only wonder what it was for.");
  ShowLine(a, ColorBrightCyan, "You return to the 'Other Places' at the edge of Town");
  MorePrompt(a.terminal);
  // Has to precede ReturnToHost, which does not come back.
  SaveVisit(a, 0);
  ReturnToHost(a.terminal);
}

}  // namespace cw
