/*
 * Prints the player record held in memory as a column of labelled values, then waits for the
 * caller and clears the screen. Besides reading the record it can correct one field in it, so a
 * call may change what a later save writes.
 */
#include "door/adventure/player_stats.h"

#include <string>

#include "door/adventure/adventure_text.h"
#include "door/terminal/get_key.h"
#include "door/terminal/send_text.h"
#include "platform/basic_text.h"

namespace cw {

void ShowPlayerStats(Adventure& a) {
  PlayerRecord& p = a.host.player;
  ClearScreen(a.terminal);
  Show(a, ColorRed, "                         Player Stats for ");
  ShowLine(a, ColorBrightRed, a.host.PlayerName);
  ShowLine(a, ColorMagenta, std::string(79, '@'));
  EndLine(a);
  // The labels are 26 characters, so the values line up in column 27.
  ShowLine(a, ColorRed, "              Hitpoints = " + NumberText(p.hitPoints));
  ShowLine(a, "         Hit Points Max = " + NumberText(p.hitPointsMax));
  ShowLine(a, "            Your Weapon = " + Trim(p.weapon));
  // Lifts a negative count in the record itself and not just on the screen: -3 is shown as 0 and
  // stays 0, which is what SaveVisit writes if the visit is saved.
  if (p.forestFights < 0) p.forestFights = 0;
  ShowLine(a, "     Forest Fights left = " + NumberText(p.forestFights));
  ShowLine(a, "      Human Fights left = " + NumberText(p.humanFights));
  ShowLine(a, "         Gold in pocket = " + NumberText(p.gold));
  ShowLine(a, "           Gold in Bank = " + NumberText(p.bankGold));
  ShowLine(a, "       Defense Strength = " + NumberText(p.defense));
  ShowLine(a, "         Total Strength = " + NumberText(p.strength));
  ShowLine(a, "            Charm Level = " + NumberText(p.charm));
  ShowLine(a, "     Your current Level = " + NumberText(p.level));
  ShowLine(a, "         Your Armour is = " + Trim(p.armour));
  ShowLine(a, "         Number of Gems = " + NumberText(p.gems));
  ShowLine(a, "     Your experience is = " + NumberText(p.experience));
  ShowLine(a, "Times you've been Layed = " + NumberText(p.timesLaid));
  // Just the value 1 counts as having a horse; 0 or another number shows the second text.
  ShowLine(a, p.horse == 1 ? "       You have a Horse" : "      You have no Horse");
  ShowLine(a, "     Number of children = " + NumberText(p.children));
  PressEnter(a.terminal);
  ClearScreen(a.terminal);
}

}  // namespace cw
