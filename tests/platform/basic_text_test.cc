/*
 * Pins down the text and number helpers with literal inputs; the tests share no state and can run
 * in any order.
 */
#include "platform/basic_text.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// The escaped bytes are paired by position, so the first input byte must become the first expected
// byte.
TEST(UpperCase, MapsAsciiAndTheSevenCodePageLetters) {
  EXPECT_EQ(UpperCase("yes, Fairy"), "YES, FAIRY");
  EXPECT_EQ(UpperCase("\x84\x94\x81\x82\xA4\x86\x87"), "\x8E\x99\x9A\x90\xA5\x8F\x80");
  // Other accented letters and every other byte stay.
  EXPECT_EQ(UpperCase("\x85\x8A{~`"), "\x85\x8A{~`");
}

// A tab is not a blank: it stays, and it shields the blank after it from TrimLeft. FixedWidth pads
// on the right and cuts what is too long.
TEST(Trim, RemovesBlanksOnly) {
  EXPECT_EQ(Trim("  C:\\LORD  "), "C:\\LORD");
  EXPECT_EQ(TrimLeft("\t x "), "\t x ");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(FixedWidth("abc", 5), "abc  ");
  EXPECT_EQ(FixedWidth("abcdef", 3), "abc");
}

// Leading blanks are skipped, but one after the sign ends the number, so "- 1" is 0. An exponent
// is not read: "1e3" gives 1.
TEST(NumericValue, ReadsANumberAtTheStartOfTheText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12", 12}, {"  7 minutes", 7}, {"-3", -3},  {"+4", 4}, {"2.5", 2.5}, {"abc", 0},
               {"", 0},    {"- 1", 0},         {".5", 0.5}, {"1e3", 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << c.text;
}

TEST(WholeNumberValue, RoundsHalvesToEvenAndClampsToTheField) {
  EXPECT_EQ(WholeNumberValue("2.5", -32768, 32767), 2);
  EXPECT_EQ(WholeNumberValue("3.5", -32768, 32767), 4);
  EXPECT_EQ(WholeNumberValue("2.6", -32768, 32767), 3);
  EXPECT_EQ(WholeNumberValue("99999", -32768, 32767), 32767);
  EXPECT_EQ(WholeNumberValue("-99999", -32768, 32767), -32768);
  // 400 nines exceed the largest double, and the result must still be the upper limit.
  EXPECT_EQ(WholeNumberValue(std::string(400, '9'), 0, 100), 100);
}

// The 1e300 rows fit no 64-bit integer and must come back unchanged.
TEST(Rounding, FloorsAndRoundsHalvesToEvenLikeBasic) {
  struct Case {
    double x, floor, rounded;
  } cases[] = {{2.5, 2, 2},    {3.5, 3, 4},           {-2.5, -3, -2},
               {-3.5, -4, -4}, {2.49, 2, 2},          {-0.2, -1, -0},
               {7, 7, 7},      {-7, -7, -7},          {0.5, 0, 0},
               {1.5, 1, 2},    {1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(FloorValue(c.x), c.floor) << c.x;
    EXPECT_DOUBLE_EQ(RoundHalfEven(c.x), c.rounded) << c.x;
  }
}

// Zero gets the leading blank as well; only a minus sign takes its place.
TEST(NumberText, WritesDecimalWithAndWithoutTheBlank) {
  EXPECT_EQ(NumberText(29), "29");
  EXPECT_EQ(NumberText(-2), "-2");
  EXPECT_EQ(SignedNumberText(29), " 29");
  EXPECT_EQ(SignedNumberText(0), " 0");
  EXPECT_EQ(SignedNumberText(-1), "-1");
}

}  // namespace
}  // namespace cw
