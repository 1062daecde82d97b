/*
 * Sets up the run and keeps the caller in the main menu until a letter leads away. The loop draws
 * the whole title screen on each pass, reads a command into the shared reply and acts on it. A
 * wait for Enter on the way may replace that reply, so one pass can act on two letters. The
 * product texts have to be set first, since the title screen prints the version.
 */
#include "door/adventure/title_screen.h"

#include <string>

#include "door/adventure/adventure_text.h"
#include "door/adventure/forest_walk.h"
#include "door/adventure/player_stats.h"
#include "door/terminal/get_key.h"
#include "door/terminal/return_to_host.h"
#include "door/terminal/send_text.h"
#include "door/terminal/status_line.h"
#include "platform/basic_text.h"

namespace cw {

namespace {

void SetProductTexts(Adventure& a) {
  TerminalState& s = a.terminal.state;
  s.ProductName = kProductName;
  s.VersionText = kVersionText;
  s.ProgramTitle = s.ProductName + " " + s.VersionText;
  s.ErrorLine = kAdventureErrorLine;
  a.state.VersionField = kVersionField;
}

void ShowMenuLetters(Adventure& a) {
  Show(a, ColorGreen, "[");
  Show(a, ColorBrightGreen, "E");
  Show(a, ColorGreen, "]");
  Show(a, ColorBrown, "nter the Misty Forest! ");
  Show(a, ColorBlue, "[");
  Show(a, ColorMagenta, "T");
  Show(a, ColorBlue, "]");
  Show(a, ColorBrightBlue, "odays Happenings");
  EndLine(a);
  Show(a, ColorGreen, "[");
  Show(a, ColorBrightGreen, "Y");
  Show(a, ColorGreen, "]");
  Show(a, ColorGreen, "our Stats. ");
  Show(a, ColorGreen, "[");
  Show(a, ColorMagenta, "R");
  Show(a, ColorGreen, "]");
  Show(a, ColorGreen, "eturn to the 'Other Place'");
  EndLine(a);
}

}  // namespace

void ShowTitleScreen(Adventure& a) {
  const TerminalState& s = a.terminal.state;
  const PlayerRecord& player = a.host.player;
  // The empty text shows nothing and serves to set the colour before the screen is cleared.
  Show(a, ColorGreen, "");
  ClearScreen(a.terminal);
  ShowLine(a, ColorBrightGreen, "Charmwright,");
  ShowLine(a, ColorBrightGreen, "An IGM for:");
  ShowLine(a, ColorBrightRed, "Legend of the Red Dragon");
  EndLine(a);
  if (a.host.drop.ansiEnabled) {
    Show(a, ColorBlinkBlue, "ANSI ENABLED");
    // Takes the blinking colour off again before the line ends.
    Show(a, ColorBlack, "");
    EndLine(a);
  } else {
    ShowLine(a, "ANSI DISABLED");
  }
  if (s.LocalNode == 1) {
    ShowLine(a, ColorGreen, "LOCAL MODE ENABLED");
  } else {
    ShowLine(a, ColorYellow, "Node " + NumberText(s.NodeNumber) + " Active");
  }
  EndLine(a);
  ShowLine(a, ColorBrightBlue, "A walk through the misty forest to a cottage of old magic,");
  ShowLine(a, "where strength, gold and charm are for sale at a price,");
  ShowLine(a, "each spell once a visit, for those who dare to ask.");
  Show(a, ColorBlue, "This door: ");
  ShowLine(a, ColorCyan, "rebuilt for Linux nodes from its classic design.");
  ShowLine(a, ColorBrightMagenta, "Compiled 11/04/95: Version " + a.state.VersionField);
  ShowLine(a, ColorGrey, std::string(72, '+'));
  EndLine(a);
  Show(a, ColorGreen, "       Welcome ");
  ShowLine(a, ColorBrightGreen, a.host.PlayerName);
  Show(a, ColorGreen, "     Time Left = ");
  Show(a, ColorBrightCyan, TrimLeft(s.ShownMinutes));
  ShowLine(a, ColorGreen, " Minutes");
  Show(a, ColorGreen, "Your Weapon is ");
  ShowLine(a, ColorBrightCyan, TrimRight(player.weapon));
  Show(a, ColorGreen, "     Your Gold = ");
  ShowLine(a, ColorBrightCyan, NumberText(player.gold));
  Show(a, ColorGreen, "Your Armour is ");
  ShowLine(a, ColorBrightCyan, TrimRight(player.armour));
  EndLine(a);
  ShowMenuLetters(a);
}

void EnterTitleScreen(Adventure& a) {
  Terminal& t = a.terminal;
  SetProductTexts(a);
  Reply(a).clear();
  a.state.StrengthDone = 0;
  a.state.SpellDone = 0;
  t.console.screen().ClearAll();
  ShowLine(a, "\f");
  DrawFrame(t);
  for (;;) {
    ShowTitleScreen(a);
    Show(a, ColorGreen, "Your command, ");
    Show(a, ColorMagenta, a.host.PlayerName + "  > ");
    LeaveOpen(a);
    ReadReply(a);
    // Gives one more chance on the same screen: a valid letter typed at this PressEnter passes the
    // next test, and a wrong one draws the title again.
    if (ReplyNeedsRetry(a, "ERYT")) {
      Show(a, ColorWhite, "Try entering a Valid Letter {E},{R},{Y} or {T}...");
      LeaveOpen(a);
      PressEnter(t);  // its reply is acted on as typed
    }
    if (!ReplyIsOneOf(a, "ERYT")) continue;
    // Tested first, so that a letter typed at the end of the statistics still counts in this pass:
    // E there goes straight into the forest, R back to the host.
    if (Reply(a) == "Y") ShowPlayerStats(a);  // its PressEnter gives the reply
    // Leaves without calling SaveVisit, unlike the endings of the Encounter.
    if (Reply(a) == "R") ReturnToHost(t);
    if (Reply(a) == "E") ForestWalk(a);
    // Anything else, "T" included, shows the title screen again.
  }
}

}  // namespace cw
