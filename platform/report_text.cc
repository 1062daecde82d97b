/*
 * Builds a failure's report from the inside out: FailurePlace quotes the subject and its path,
 * FailureText adds the error's description and reason, and FailureReport puts program and action
 * in front. Subject, path and reason each pass through EscapeForReport on the way. `program` and
 * `action` are copied as the caller gives them.
 */
#include "platform/report_text.h"

#include <cstdint>

namespace cw {

namespace {

void AppendEscaped(std::string& out, uint8_t byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the well-formed UTF-8 character of at least two bytes at `at`, or 0. Over-long
// forms, surrogates and the C1 controls count as not well-formed.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 0;
  char32_t code = 0;
  // C0 and C1 could only begin over-long forms, so two-byte characters need no such check below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end when the text stops inside
  // a character.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, under 0x800, so it is over-long. C2 9B decodes to 0x9B, a C1 control
  // that the 0xA0 bound turns away.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF || code < 0xA0) return 0;
  return length;
}

}  // namespace

std::string EscapeForReport(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[at++];
    } else if (const size_t length = byte >= 0x80 ? Utf8Length(text, at) : 0; length > 0) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      // Just one byte is used up, so decoding starts afresh at the next: E9 41 comes out as \xe9A.
      AppendEscaped(out, byte);
      ++at;
    }
  }
  return out;
}

std::string FailurePlace(const RuntimeError& e) {
  if (e.subject().empty()) return "";
  std::string text = "\"" + EscapeForReport(e.subject()) + "\"";
  if (!e.hostPath().empty() && e.hostPath() != e.subject()) {
    text += " (" + EscapeForReport(e.hostPath()) + ")";
  }
  return text;
}

std::string FailureText(const RuntimeError& e) {
  std::string text = FailurePlace(e);
  if (!text.empty()) text += ": ";
  text += std::string(DescribeError(e.number())) + " (error " + std::to_string(e.number()) + ")";
  if (!e.reason().empty()) text += ": " + EscapeForReport(e.reason());
  return text;
}

std::string FailureReport(std::string_view program, std::string_view action,
                          const RuntimeError& e) {
  return std::string(program) + ": " + std::string(action) + " " + FailureText(e);
}

}  // namespace cw
