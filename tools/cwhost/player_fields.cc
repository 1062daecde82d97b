/*
 * Turns NAME=VALUE texts into player records, and records back into text for the terminal. Both
 * directions go through VisitPlayerFields, which hands over each field by its type: Setter changes
 * the one whose name matches, Shower collects them as text. The two parsers start from
 * DefaultPlayer, so a description needs to name only what differs from it. Input that cannot be
 * used ends in a UsageError, and ShowChangedFields compares fields by their shown text.
 */
#include "tools/cwhost/player_fields.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/basic_text.h"
#include "platform/cp437.h"
#include "platform/text_file.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  }
  return true;
}

// Sets the field called `wanted`, if this is it.
struct Setter {
  std::string_view wanted;
  std::string_view value;
  bool found = false;

  void Text(const char* name, size_t, size_t capacity, std::string& text) {
    if (!SameName(name, wanted)) return;
    found = true;
    const std::string dos = DosText("player field " + std::string(name), value);
    // The length is measured after conversion, because the capacity counts code page 437 bytes: an
    // é takes two bytes in UTF-8 but one here. A text that is too long is refused before the field
    // is touched.
    if (dos.size() > capacity) {
      throw UsageError("player field " + std::string(name) + " holds at most " +
                       std::to_string(capacity) + " characters: '" + std::string(value) + "'");
    }
    text = FixedWidth(dos, capacity);
  }
  template <class Number>
  void Set(const char* name, Number& field) {
    if (!SameName(name, wanted)) return;
    found = true;
    // The limits come from the field's own type, 0 to 255 for a byte and -32768 to 32767 for an
    // int16_t, so the cast cannot lose anything.
    field = static_cast<Number>(ParseInteger("player field " + std::string(name), value,
                                             std::numeric_limits<Number>::min(),
                                             std::numeric_limits<Number>::max()));
  }
  void Int16(const char* name, size_t, int16_t& field) { Set(name, field); }
  void Int32(const char* name, size_t, int32_t& field) { Set(name, field); }
  void Byte(const char* name, size_t, uint8_t& field) { Set(name, field); }
};

}  // namespace

std::string DosText(const std::string& what, std::string_view utf8) {
  std::string refused;
  if (std::optional<std::string> dos = Cp437FromUtf8(utf8, &refused)) return *dos;
  // A character outside ASCII takes at least two bytes in UTF-8, so a refused piece of one byte is
  // reported as a bad byte and not printed.
  const bool character = refused.size() > 1;
  throw UsageError(what + ": '" + std::string(utf8) + "' holds " +
                   (character ? "'" + refused + "', which code page 437 does not have"
                              : "a byte that is not UTF-8") +
                   " (the host's files are code page 437: give the text in UTF-8, with "
                   "characters code page 437 has)");
}

std::string QuotedText(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
    // bytes; the cast keeps them as characters to translate.
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else if (c == '\\' || c == '"') {
      // Escaping the backslash keeps a literal \x1B in a file, shown as \\x1B, apart from a real
      // escape byte, shown as \x1B.
      shown += '\\';
      shown += c;
    } else {
      shown += Utf8ForCp437(byte);
    }
  }
  return shown + "\"";
}

namespace {

// Every field of a record as cwhost shows it: its offset, its name and its value as text.
struct FieldText {
  size_t offset;
  const char* name;
  std::string value;
};

struct Shower {
  std::vector<FieldText>& fields;

  void Text(const char* name, size_t offset, size_t, const std::string& text) {
    std::string value = QuotedText(TrimRight(text));
    // Comparing through string_view compares the characters; two plain char pointers would be
    // compared by address.
    if (std::string_view(name) == "name")
      value += "  shown as " + QuotedText(DerivePlayerName(text));
    fields.push_back({offset, name, std::move(value)});
  }
  void Int16(const char* name, size_t offset, int16_t value) {
    fields.push_back({offset, name, NumberText(value)});
  }
  void Int32(const char* name, size_t offset, int32_t value) {
    fields.push_back({offset, name, NumberText(value)});
  }
  void Byte(const char* name, size_t offset, uint8_t value) {
    fields.push_back({offset, name, NumberText(value)});
  }
};

std::vector<FieldText> FieldTexts(const PlayerRecord& record) {
  std::vector<FieldText> fields;
  VisitPlayerFields(record, Shower{fields});
  return fields;
}

// The start of a field's line: offset and name in columns.
std::string FieldHead(const FieldText& field) {
  char head[32];
  // Offset 121 and the name charm give "  121  charm          ", 22 characters, with the value
  // starting right after.
  std::snprintf(head, sizeof head, "%5zu  %-14s ", field.offset, field.name);
  return head;
}

// The split is at the first equals sign, so a value may hold more of them: name=a=b gives the
// value a=b. The parts are views into the argument, which must outlive them.
std::pair<std::string_view, std::string_view> SplitField(std::string_view field) {
  const size_t equals = field.find('=');
  if (equals == std::string_view::npos) {
    throw UsageError("player field '" + std::string(field) + "' is not NAME=VALUE");
  }
  return {field.substr(0, equals), field.substr(equals + 1)};
}

}  // namespace

int64_t ParseInteger(std::string_view what, std::string_view value, int64_t low, int64_t high) {
  int64_t parsed = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, parsed);
  // The whole text must be used up: 12x stops at the x and is refused, as are a leading blank, a
  // plus sign and a number too large for 64 bits.
  if (value.empty() || error != std::errc() || stop != end || parsed < low || parsed > high) {
    throw UsageError(std::string(what) + " takes a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", not '" + std::string(value) + "'");
  }
  return parsed;
}

PlayerRecord DefaultPlayer() {
  PlayerRecord p;
  p.name = FixedWidth("Test Player", 20);
  p.hitPoints = 20;
  p.hitPointsMax = 20;
  p.weapon = FixedWidth("Stick", 20);
  p.forestFights = 15;
  p.humanFights = 3;
  p.gold = 500;
  p.defense = 1;
  p.strength = 10;
  p.charm = 1;
  p.level = 1;
  p.armour = FixedWidth("Coat", 20);
  return p;
}

// The name is trimmed but the value is not: "level = 3" finds the field, then fails on the blank
// before the 3, while a text keeps its leading blank.
void SetPlayerField(PlayerRecord& record, std::string_view name, std::string_view value) {
  const std::string trimmed = Trim(name);
  Setter setter{trimmed, value};
  VisitPlayerFields(record, setter);
  if (!setter.found) {
    throw UsageError("unknown player field '" + trimmed + "' (cwhost --help lists them)");
  }
}

PlayerRecord ParsePlayerOption(std::string_view fields) {
  PlayerRecord record = DefaultPlayer();
  size_t start = 0;
  // For level=3,gold=9, 14 characters long, start goes 0, 8, 15, and 15 ends the loop. An empty
  // description passes once with a blank field, which is skipped, and yields the default player.
  while (start <= fields.size()) {
    size_t comma = fields.find(',', start);
    if (comma == std::string_view::npos) comma = fields.size();
    const std::string_view field = fields.substr(start, comma - start);
    if (!Trim(field).empty()) {
      const auto [name, value] = SplitField(field);
      // Fields are applied from left to right, so when a name is given twice the later value
      // stays.
      SetPlayerField(record, name, value);
    }
    start = comma + 1;
  }
  return record;
}

std::vector<PlayerRecord> ParsePlayerFile(std::string_view content) {
  std::vector<PlayerRecord> players;
  bool inPlayer = false;
  for (const std::string& line : SplitLines(content)) {
    if (Trim(line).empty()) {
      // A blank line only closes the current player. The next one is added at its first field
      // line, so several blank lines in a row, or a block of comments alone, add no player.
      inPlayer = false;
      continue;
    }
    // The line is known not to be blank here, so there is a first character to look at. A comment
    // line neither opens nor closes a player.
    if (TrimLeft(line)[0] == '#') continue;
    if (!inPlayer) players.push_back(DefaultPlayer());
    inPlayer = true;
    const auto [name, value] = SplitField(line);
    SetPlayerField(players.back(), name, value);
  }
  return players;
}

std::string ShowPlayerFields(const PlayerRecord& record) {
  std::string out;
  for (const FieldText& field : FieldTexts(record)) out += FieldHead(field) + field.value + "\n";
  return out;
}

std::vector<std::string> ShowChangedFields(const PlayerRecord& before, const PlayerRecord& after) {
  const std::vector<FieldText> old = FieldTexts(before);
  const std::vector<FieldText> now = FieldTexts(after);
  std::vector<std::string> lines;
  // Both lists come from the same visit order, so equal positions are the same field.
  for (size_t i = 0; i < old.size() && i < now.size(); ++i) {
    if (old[i].value != now[i].value)
      lines.push_back(FieldHead(now[i]) + old[i].value + " -> " + now[i].value);
  }
  return lines;
}

}  // namespace cw
