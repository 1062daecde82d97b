// Text output: every piece of text goes to the local screen and, unless the door is in local
// mode, to the caller. Put the text in CurrentText, then call a colour operation (which
// writes it in that colour and leaves the line open) or SendText (which ends the line,
// unless StayOnLine is 1).
#pragma once

#include <string_view>

#include "door/terminal/terminal.h"

namespace cw {

// Writes CurrentText, ends the line unless StayOnLine is 1, runs the time checks, then
// empties CurrentText and resets StayOnLine.
void SendText(Terminal& t);

// Clears the local text window, then sends a form feed as a line of its own (see
// FormFeedIsLineFeed).
void ClearScreen(Terminal& t);

// What a terminal that takes a form feed as a line feed is sent for a clear: home, then
// erase the screen.
inline constexpr std::string_view kAnsiClear = "\x1b[H\x1b[2J";

// Whether a terminal of this type (any letter case) takes a form feed as a mere line feed:
// xterm, screen, tmux, rxvt, putty and linux with their variants, and vt100, vt102, vt220.
// Such a caller is sent kAnsiClear for every line that is a lone form feed while the colour
// sequences are on; every other terminal (ansi, ansi-bbs, syncterm, unknown) the form feed.
bool FormFeedIsLineFeed(std::string_view terminalType);

// The colour operations: set the local colour, send the colour's sequence and CurrentText
// to the caller, write CurrentText locally, empty it.
void ColorBlinkBlue(Terminal& t);
void ColorBlue(Terminal& t);
void ColorGreen(Terminal& t);
void ColorCyan(Terminal& t);
void ColorRed(Terminal& t);
void ColorMagenta(Terminal& t);
void ColorBrown(Terminal& t);
void ColorGrey(Terminal& t);
void ColorBrightBlue(Terminal& t);
void ColorBrightGreen(Terminal& t);
void ColorBrightCyan(Terminal& t);
void ColorBrightRed(Terminal& t);
void ColorBrightMagenta(Terminal& t);
void ColorYellow(Terminal& t);
void ColorWhite(Terminal& t);
void ColorBlack(Terminal& t);

// Fills ColourTable with the ANSI sequences, or with empty texts for a caller without ANSI.
void LoadAnsiColours(Terminal& t);
void LoadPlainColours(Terminal& t);

// Local output as the door shows it: a form feed clears the text window; every other byte
// is drawn as its glyph.
void LocalWrite(Terminal& t, std::string_view text);

// Whether output goes to a caller at all: not in local mode, and the line is open.
bool Remote(const Terminal& t);
// Sends bytes to the caller (nothing when not Remote).
void SendToPort(Terminal& t, std::string_view bytes);

}  // namespace cw
