/*
 * Checks conversion between code page 437 and UTF-8: bytes from 128 up must survive the round
 * trip, and unconvertible text must give no result and name the offending bytes.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(Cp437, EveryCharacterAboveAsciiComesBackFromItsUtf8AsItsByte) {
  // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
  for (int byte = 128; byte < 256; ++byte) {
    const std::string utf8 = Utf8ForCp437(static_cast<uint8_t>(byte));
    EXPECT_EQ(Cp437FromUtf8(utf8), std::string(1, static_cast<char>(byte))) << byte;
  }
  EXPECT_EQ(Cp437FromUtf8("Sir Zo\xC3\xAB `2Bob\x1b[0m"), "Sir Zo\x89 `2Bob\x1b[0m");
}

TEST(Cp437, ACharacterItLacksOrBytesThatAreNotUtf8AreRefusedAndNamed) {
  struct Case {
    const char* what;
    std::string text;
    // A well-formed character is reported whole, malformed input by its first byte alone: E2 82
    // followed by Z gives just E2.
    std::string refused;
  } cases[] = {
      {"the euro sign", "Zo\xC3\xAB \xE2\x82\xAC", "\xE2\x82\xAC"},
      {"a smiling face, which is a control byte's glyph", "\xE2\x98\xBA", "\xE2\x98\xBA"},
      {"an emoji", "\xF0\x9F\x90\x89", "\xF0\x9F\x90\x89"},
      {"a code page 437 byte itself", "Zo\x89", "\x89"},
      {"a Latin-1 byte", "Zo\xEB", "\xEB"},
      {"a character cut short", "Zo\xC3", "\xC3"},
      {"a lead byte before ASCII", "\xE2\x82Z", "\xE2"},
      {"an overlong lead", "\xC0\xA0", "\xC0"},
  };
  for (const Case& c : cases) {
    std::string refused;
    EXPECT_EQ(Cp437FromUtf8(c.text, &refused), std::nullopt) << c.what;
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

}  // namespace
}  // namespace cw
