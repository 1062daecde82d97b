// Line input: every answer is one whole line, typed on the local keyboard or by the caller,
// echoed on both sides.
#pragma once

#include <cstddef>

#include "door/terminal/terminal.h"

namespace cw {

// The longest line kept: keys beyond it are ignored until Enter, so that a caller sending
// without end cannot take memory without limit.
constexpr size_t kLongestInputLine = 4096;

// The most answers that one line can queue for later prompts (each ";" ends one).
constexpr size_t kMostTypedAhead = 100;

// The inactivity limit, in minutes, as the time-out message names it.
inline constexpr int kInactivityMinutes = 5;

// Writes CurrentText as a prompt, then collects a line into InputLine. Ends the program when
// no line is completed within 5 minutes of the call.
void GetKey(Terminal& t);

// "Press [ENTER] to continue..." then GetKey.
void PressEnter(Terminal& t);

// "<More>" then GetKey.
void MorePrompt(Terminal& t);

// Blanks the character left of the local cursor and leaves the cursor on it; at column 1
// that is the last column of the row above, inside the window.
void EraseLastChar(Terminal& t);

}  // namespace cw
