// Text helpers with the classic BASIC meanings the programs rely on: texts are code page 437
// bytes, "blank" means the space character, numbers are read as a person types them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// Upper-cases a-z and the code page 437 letters ä ö ü é ñ å ç; every other byte stays.
std::string UpperCase(std::string_view text);
char UpperCaseChar(char c);

std::string TrimLeft(std::string_view text);   // removes leading blanks
std::string TrimRight(std::string_view text);  // removes trailing blanks
std::string Trim(std::string_view text);

// `text` cut to `width` characters or padded with blanks to it.
std::string FixedWidth(std::string_view text, size_t width);

// The numeric value at the start of a text: leading blanks skipped, an optional sign, digits
// and an optional fraction; anything that does not begin like that reads as 0.
double NumericValue(std::string_view text);

// The largest whole number not above `x`, and `x` rounded to the nearest whole number with
// halves to even (as BASIC rounds). Done here rather than by the maths library, which the
// programs then need not load.
double FloorValue(double x);
double RoundHalfEven(double x);

// NumericValue rounded to the nearest whole number (halves to even) and clamped into
// [low, high], so that a value too large for its field never wraps around.
int64_t WholeNumberValue(std::string_view text, int64_t low, int64_t high);

// A number in decimal without blanks ("-3", "12").
std::string NumberText(int64_t value);

// A number as BASIC writes it in text: a leading blank for 0 and above, the sign otherwise.
std::string SignedNumberText(int64_t value);

}  // namespace cw
