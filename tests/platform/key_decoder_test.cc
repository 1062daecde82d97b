/*
 * Feeds terminal byte strings to KeyDecoder and compares the keys it gives back. Decode runs a
 * whole string through a fresh decoder: Feed per byte, Flush for what is pending, then TakeKey
 * until it returns an empty string. One test makes these calls by hand to see the state between
 * them.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

std::string Scan(int code) {
  // The count constructor keeps the zero byte, which a "\0" literal would lose: Scan(72) is the
  // bytes 0 and 72.
  return std::string(1, '\0') + static_cast<char>(code);
}

std::vector<std::string> Decode(std::string_view bytes, bool flush = true) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(c);
  if (flush) decoder.Flush();
  std::vector<std::string> keys;
  for (std::string key; !(key = decoder.TakeKey()).empty();) keys.push_back(key);
  return keys;
}

TEST(KeyDecoder, TerminalSequencesBecomePcScanCodes) {
  struct Case {
    const char* bytes;
    int scan;
  } cases[] = {{"\x1b[A", 72},   {"\x1b[B", 80},   {"\x1b[D", 75},  {"\x1b[C", 77},
               {"\x1bOA", 72},   {"\x1b[H", 71},   {"\x1b[1~", 71}, {"\x1b[F", 79},
               {"\x1b[4~", 79},  {"\x1b[5~", 73},  {"\x1b[6~", 81}, {"\x1b[2~", 82},
               {"\x1b[3~", 83},  {"\x1bOP", 59},   {"\x1bOS", 62},  {"\x1b[15~", 63},
               {"\x1b[17~", 64}, {"\x1b[21~", 68}, {"\x1b[[A", 59}, {"\x1b[1;5A", 72}};
  for (const Case& c : cases) {
    // The + 1 skips the ESC, so a failure message prints no live escape sequence.
    EXPECT_EQ(Decode(c.bytes), std::vector<std::string>{Scan(c.scan)}) << c.bytes + 1;
  }
}

TEST(KeyDecoder, PlainKeysPassThroughAndBackspaceIsEight) {
  EXPECT_EQ(Decode("a\r\x7f"), (std::vector<std::string>{"a", "\r", "\b"}));
}

TEST(KeyDecoder, ALoneEscIsEscOnceNoMoreBytesCome) {
  KeyDecoder decoder;
  decoder.Feed('\x1b');
  EXPECT_TRUE(decoder.Partial());
  EXPECT_EQ(decoder.TakeKey(), "");
  decoder.Flush();
  EXPECT_EQ(decoder.TakeKey(), "\x1b");
}

TEST(KeyDecoder, EscFollowedByALetterIsTwoKeys) {
  EXPECT_EQ(Decode("\x1bx"), (std::vector<std::string>{"\x1b", "x"}));
}

TEST(KeyDecoder, UnknownSequencesAreDropped) {
  // Each sequence ends at its final byte, ~ or Z, so the q survives.
  EXPECT_EQ(Decode("\x1b[99~\x1b[Zq"), std::vector<std::string>{"q"});
}

TEST(KeyDecoder, Utf8LettersBecomeCodePage437) {
  EXPECT_EQ(Decode("\xc3\xa4\xe2\x82\xac"), std::vector<std::string>{"\x84"});  // ä; € has none
}

}  // namespace
}  // namespace cw
