/*
 * Converts between code page 437 bytes and Unicode by two tables, one for the bytes below 32 and
 * one for those from 128 up; printable ASCII stands for itself. Going out, a byte becomes a code
 * point and then UTF-8. Coming in, Cp437FromUtf8 decodes one character at a time and looks it up
 * with Cp437ForUnicode, giving up the whole text at the first one it cannot place.
 */
#include "platform/cp437.h"

#include <array>

namespace cw {

namespace {

// Indexed by the byte itself; byte 0 has no glyph of its own and shows as a space.
constexpr std::array<char16_t, 32> kLow = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// Indexed by the byte less 128. Cp437ForUnicode searches this table backwards, so an entry's
// position is its byte.
constexpr std::array<char16_t, 128> kHigh = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};

}  // namespace

char32_t UnicodeForCp437(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 127) return U'\u2302';
  if (byte < 128) return byte;
  return kHigh[byte - 128];
}

// Three bytes are enough, since the tables hold 16-bit values. Byte 0x80 is U+00C7, which goes out
// as C3 87.
std::string Utf8ForCp437(uint8_t byte) {
  const char32_t code = UnicodeForCp437(byte);
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Not a full inverse of UnicodeForCp437: the glyphs of bytes 1-31 and 127 are not searched, so
// U+263A gives nothing and text cannot turn into a control byte this way.
std::optional<uint8_t> Cp437ForUnicode(char32_t code) {
  if (code >= 32 && code < 127) return static_cast<uint8_t>(code);
  for (int byte = 128; byte < 256; ++byte) {
    if (kHigh[byte - 128] == code) return static_cast<uint8_t>(byte);
  }
  return std::nullopt;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string* refused) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[at]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++at;
      continue;
    }
    // C0 and C1 could only begin overlong forms and F5 upwards lies beyond Unicode, so these, like
    // a stray continuation byte, get length 0.
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    // The length is checked against the text before any following byte is read, so a character cut
    // off at the end is refused.
    bool whole = length != 0 && at + length <= utf8.size();
    for (size_t i = 1; whole && i < length; ++i) {
      const auto next = static_cast<uint8_t>(utf8[at + i]);
      whole = (next & 0xC0) == 0x80;
      // Each following byte adds six bits: C3 A9 gives 3, then 0xE9, which the table places at
      // byte 0x82.
      code = (code << 6) | (next & 0x3F);
    }
    const std::optional<uint8_t> byte = whole ? Cp437ForUnicode(code) : std::nullopt;
    if (!byte) {
      // A well-formed character is reported whole, as with the three bytes E2 82 AC; a broken
      // sequence only by its first byte.
      if (refused != nullptr) *refused = std::string(utf8.substr(at, whole ? length : 1));
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    at += length;
  }
  return out;
}

}  // namespace cw
