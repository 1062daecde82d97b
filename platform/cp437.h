// Code page 437, the PC's character set, and its Unicode equivalents for a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

// The Unicode character that shows a code page 437 byte. The control range 1-31 and 127
// have their PC glyphs (a smiling face, the arrows, ...), so no byte is ever a control code.
char32_t UnicodeForCp437(uint8_t byte);

// The UTF-8 bytes of a code page 437 byte's glyph.
std::string Utf8ForCp437(uint8_t byte);

// The code page 437 byte for a Unicode character, when it has one.
std::optional<uint8_t> Cp437ForUnicode(char32_t code);

// `utf8` in code page 437: ASCII as it is (control bytes included), every other character as
// its code page 437 byte. Nothing when a character has no such byte or the bytes are not
// UTF-8; `refused` (when given) then holds that character's bytes, or the stray byte.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string* refused = nullptr);

}  // namespace cw
