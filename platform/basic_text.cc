/*
 * Converts between text and numbers and reshapes text in single-byte characters, keeping no state
 * between calls. Text becomes a number in stages: NumericValue parses a prefix, RoundHalfEven
 * settles the fraction by way of FloorValue, and WholeNumberValue clamps the result to the
 * caller's range. Bad input yields a value, not an error.
 */
#include "platform/basic_text.h"

#include <cstdint>
#include <limits>

namespace cw {

char UpperCaseChar(char c) {
  // Where char is signed, 0x84 and the other accented bytes would be negative and match no case
  // below.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
  switch (byte) {
    case 0x84:
      return static_cast<char>(0x8E);  // ä -> Ä
    case 0x94:
      return static_cast<char>(0x99);  // ö -> Ö
    case 0x81:
      return static_cast<char>(0x9A);  // ü -> Ü
    case 0x82:
      return static_cast<char>(0x90);  // é -> É
    case 0xA4:
      return static_cast<char>(0xA5);  // ñ -> Ñ
    case 0x86:
      return static_cast<char>(0x8F);  // å -> Å
    case 0x87:
      return static_cast<char>(0x80);  // ç -> Ç
    default:
      return c;
  }
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseChar(c);
  return result;
}

std::string TrimLeft(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

// Longer text loses its tail and shorter text gains blanks, so the result is exactly width bytes.
std::string FixedWidth(std::string_view text, size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

// Reads up to the first character that doesn't fit: "12abc" gives 12, and "1e3" gives 1, as
// exponents aren't read.
double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  // A lone sign or point counts as no number, so "-" gives 0.
  if (!digits) return 0;
  return negative ? -value : value;
}

namespace {
// Beyond 2^52 every double is a whole number already.
constexpr double kAllWhole = 4503599627370496.0;
}  // namespace

double FloorValue(double x) {
  if (!(x > -kAllWhole && x < kAllWhole)) return x;  // whole already, or not a number
  const double truncated = static_cast<double>(static_cast<int64_t>(x));
  // The cast cuts toward zero, so -2.5 becomes -2 and needs one less, -3.
  return truncated > x ? truncated - 1 : truncated;
}

double RoundHalfEven(double x) {
  if (!(x > -kAllWhole && x < kAllWhole)) return x;
  const double below = FloorValue(x);
  const double fraction = x - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1;
  // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  return static_cast<int64_t>(below) % 2 == 0 ? below : below + 1;
}

int64_t WholeNumberValue(std::string_view text, int64_t low, int64_t high) {
  const double rounded = RoundHalfEven(NumericValue(text));
  if (!(rounded >= static_cast<double>(low))) return low;  // also catches NaN
  // Clamping must precede the cast, which is undefined for a double outside int64_t.
  if (rounded >= static_cast<double>(high)) return high;
  return static_cast<int64_t>(rounded);
}

std::string NumberText(int64_t value) {
  return std::to_string(value);
}

// The blank stands in the sign's place, so callers join "Time Left" and 29 without adding a space.
std::string SignedNumberText(int64_t value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

}  // namespace cw
