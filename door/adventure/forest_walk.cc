/*
 * Plays the one-way walk from the main menu to the cottage: a run of full-screen texts, each held
 * at a <More>, then the greeting, the news entry and the cottage menu. Whether the caster is the
 * Witch or the Wizard is asked at each place where the wording differs and is not chosen here.
 * Lines given without a colour keep the one set before them, so moving or removing the first line
 * of a screen recolours the lines after it.
 */
#include "door/adventure/forest_walk.h"

#include "door/adventure/adventure_text.h"
#include "door/adventure/cottage_menu.h"
#include "door/adventure/news_entry.h"
#include "door/terminal/get_key.h"
#include "door/terminal/send_text.h"

namespace cw {

namespace {

// Every screen ends with an empty line and <More>, after which the screen is cleared.
void EndScreen(Adventure& a) {
  EndLine(a);
  MorePrompt(a.terminal);
  ClearScreen(a.terminal);
}

void ShowForestScreens(Adventure& a) {
  ShowLine(a, ColorGreen, " Your standing at the edge of a dense forest shrouded");
  ShowLine(a, "in a dark dense fog, blocking all light from the day,");
  ShowLine(a, "whose trees are covered in thick slimy moss.");
  ShowLine(a, " The floor of the forest is covered in layers of decayed");
  ShowLine(a, "foliage piled up for eons of time, there is a rancid smell");
  ShowLine(a, "of decay everywhere.");
  EndScreen(a);

  ShowLine(a, ColorBlue, " Faintly off in the distance, deep inside the forest you");
  // ByCaster takes the Witch's wording first and the Wizard's second; swapped, the voice heard
  // here would not fit the figure met at the fireplace.
  ShowLine(a, ByCaster(a, "here a whisper of singing, sweet and soft as a gentle breeze,",
                       "here a whisper of chanting, deep and mellow as a gentle wind,"));
  ShowLine(a, "and even though the forest has a frightful aura, you decide");
  ShowLine(a, "to venture towards the faint voice deep in the forest.");
  EndScreen(a);

  ShowLine(a, ColorBrown, " You are compelled to move forward, even though the dense fog");
  ShowLine(a, "makes it hard to breath. Soon you begin to make out a small");
  ShowLine(a, "cottage, build from stones, with a thatch roof, with smoke drifting");
  ShowLine(a, "from the chimney. It appears as the voice is coming from within");
  ShowLine(a, "the cottage.");
  ShowLine(a, "Before you reach the door the voice calls to you, telling you to enter.");
  EndScreen(a);

  ShowLine(a, ColorCyan, "You open the door...., and standing in front of the");
  if (IsWizard(a)) {
    ShowLine(a, ColorCyan, "fireplace stands a strong handsome man with white hair.");
    ShowLine(a, ColorCyan, "He bids you to enter and close the door.");
  } else {
    ShowLine(a, ColorCyan, "fireplace stands a beautiful woman with long black hair.");
    ShowLine(a, "She bids you to enter and close the door.");
  }
  EndScreen(a);
}

}  // namespace

void ForestWalk(Adventure& a) {
  ClearScreen(a.terminal);
  ShowForestScreens(a);
  ShowLine(a, ColorBrightGreen, "A blazing fire warms you in this fragrant cottage.");
  ShowLine(a, ColorBrightGreen, "You notice herbs and potions everywhere");
  ShowLine(a, ByCaster(a, "The Witch eyes you, I have heard yer name before",
                       "The Wizard eyes you, I have heard yer name before"));
  // The forest is walked once per run, so the news names the player once per run.
  NewsEntry(a);
  // Stays the last call: CottageMenu does not come back, so the news has to be written before it,
  // and ForestWalk, declared noreturn, must not run off its end.
  CottageMenu(a);
}

}  // namespace cw
