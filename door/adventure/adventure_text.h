// How the adventure writes its texts and reads its replies, on top of the terminal layer:
// a piece of text in a colour leaves the line open, a line is ended by SendText, and every
// reply is the one InputLine.
#pragma once

#include <string>
#include <string_view>

#include "door/adventure/adventure.h"

namespace cw {

using ColourOperation = void (*)(Terminal&);

// A piece of a line in a colour; the line stays open.
void Show(Adventure& a, ColourOperation colour, std::string_view text);
// A whole line in a colour.
void ShowLine(Adventure& a, ColourOperation colour, std::string_view text);
// A whole line in the colour set last.
void ShowLine(Adventure& a, std::string_view text);
// Ends the line open now (an empty line when none is).
void EndLine(Adventure& a);
// Sends `text` (in the colour set last) without ending the line, as a prompt is.
void LeaveOpen(Adventure& a, std::string_view text = "");

// The caster of the cottage: the Wizard for a female player (sex 5), the Witch otherwise.
bool IsWizard(const Adventure& a);
const char* ByCaster(const Adventure& a, const char* witch, const char* wizard);

// The reply: the line read last.
std::string& Reply(Adventure& a);
// Reads the reply and converts it to capitals.
void ReadReply(Adventure& a);
// Whether the reply is exactly one of the single letters of `letters`.
bool ReplyIsOneOf(Adventure& a, std::string_view letters);
// Whether a reply gets the invalid-letter message: one that is not a letter of the menu.
// Enter alone gets none; the menu is only shown again.
bool ReplyNeedsRetry(Adventure& a, std::string_view letters);

// Reads a yes-or-no answer. A reply other than Y or N gets the retry line and one more read,
// which is taken as typed (not converted to capitals). Returns whether the retry happened.
bool ReadYesNo(Adventure& a);

}  // namespace cw
