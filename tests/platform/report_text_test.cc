/*
 * Pins down how failures are worded for a report. Bytes that could steer a terminal, and bytes
 * that do not form valid UTF-8, must come out as \x and two lower-case hex digits, while printable
 * text passes unchanged. The table tests EscapeForReport alone; the second test shows that
 * FailureText applies the same escaping to the paths it joins with message, number and reason.
 */
#include "platform/report_text.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(EscapeForReport, ShowsEveryByteATerminalCouldObeyAsItsCode) {
  struct Case {
    const char* what;
    // Where a literal below is split after \x9b, the split ends the hex escape, which would
    // otherwise take the following 2 as another digit.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text and DOS paths stay", "C:\\LORD\\IGM\\ \"x\" ~", "C:\\LORD\\IGM\\ \"x\" ~"},
      {"an escape sequence", "\x1b[2J\x1b]0;owned\a", "\\x1b[2J\\x1b]0;owned\\x07"},
      {"line ends and tabs", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"a C1 control in UTF-8 (CSI)",
       "a\xc2\x9b"
       "2J",
       "a\\xc2\\x9b2J"},
      {"a lone C1 byte",
       "a\x9b"
       "2J",
       "a\\x9b2J"},
      {"code page 437 letters from a DOS file", "M\x81ller", "M\\x81ller"},
      {"well-formed UTF-8 stays", "/srv/bbs/M\xc3\xbcller/\xe2\x86\x90",
       "/srv/bbs/M\xc3\xbcller/\xe2\x86\x90"},
      {"an over-long form", "\xc0\xaf", "\\xc0\\xaf"},
      {"a cut-off character", "ab\xe2\x86", "ab\\xe2\\x86"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForReport(c.text), c.shown) << c.what;
}

TEST(FailureText, NamesTheDosPathTheLinuxPathAndTheReasonEscaped) {
  EXPECT_EQ(FailureText(RuntimeError(53, "C:\\LORD\\INFO.1", "/srv/bbs/LORD/INFO.1",
                                     "No such file or directory")),
            "\"C:\\LORD\\INFO.1\" (/srv/bbs/LORD/INFO.1): File not found (error 53): No such file "
            "or directory");
  // The escape byte is replaced in both paths, the DOS backslash before it stays single, and an
  // empty reason leaves out the final colon.
  EXPECT_EQ(FailureText(RuntimeError(76, "C:\\\x1b[2J\\INFO.1", "/c/\x1b[2J/INFO.1", "")),
            "\"C:\\\\x1b[2J\\INFO.1\" (/c/\\x1b[2J/INFO.1): Path not found (error 76)");
  EXPECT_EQ(FailureText(RuntimeError(68, "COM1")), "\"COM1\": Device unavailable (error 68)");
  // With no subject and no host path, the text starts at the message.
  EXPECT_EQ(FailureText(RuntimeError(7, "")), "Out of memory (error 7)");
}

}  // namespace
}  // namespace cw
