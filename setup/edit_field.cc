#include "setup/edit_field.h"

#include <string>

#include "platform/basic_text.h"
#include "platform/report_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "setup/module_entry.h"
#include "setup/setup_form.h"
#include "setup/setup_screen.h"

namespace cw {

namespace {

struct FieldRule {
  int row;
  std::string_view accepted;
  std::string_view described;  // the accepted characters, as a reader is told them
  // The code of the key's first character must lie strictly between these, when given.
  int above;
  int below;
  size_t maxLength;
  size_t overflowBlank;
};

constexpr int kNoRange = -1;

constexpr FieldRule kFieldRules[] = {
    {9, "1234567890", "digits", kNoRange, kNoRange, 2, 12},
    {10, "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ:\\", "capitals A-Z, digits, : and \\", 47, 93, 20,
     24},
    {11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ:\\", "capitals A-Z, : and \\ (no digits)", 57, 93, 20, 24},
    {12, "Hh1234567890", "digits, H and h", kNoRange, kNoRange, 4, 12},
};

constexpr int kEditColumn = 40;
constexpr char kEnter = '\r';
constexpr char kBackspace = '\b';

const FieldRule& RuleFor(int number) {
  return kFieldRules[number - 1];
}

// The entry area: light green, cursor at column 40 of the item's row, shown as a tall block.
void PlaceEditCursor(Screen& screen, int row) {
  screen.Locate(row, kEditColumn);
  screen.SetCursorVisible(true);
  screen.SetCursorShape(1, screen.CursorEndLine());
}

struct Place {
  int row;
  int col;
};

// The cell of the character typed last: left of the cursor, or the cursor's own cell when it
// waits at the end of a full row, or the end of the row above after a wrap.
Place LastTypedCell(const Screen& screen) {
  const int row = screen.CursorRow();
  const int col = screen.CursorCol();
  if (screen.WrapPending()) return {row, col};
  if (col > 1 || row == 1) return {row, col > 1 ? col - 1 : 1};
  return {row - 1, Screen::kCols};
}

}  // namespace

bool KeyFitsItem(int number, std::string_view key) {
  // A key without a character (byte 0 and a scan code) is never typed: its scan code would
  // otherwise pass as a letter, putting a NUL byte into the value.
  if (key.empty() || key[0] == '\0') return false;
  const FieldRule& rule = RuleFor(number);
  if (key.find_first_of(rule.accepted) == std::string_view::npos) return false;
  if (rule.above == kNoRange) return true;
  const int code = static_cast<unsigned char>(key[0]);
  return code > rule.above && code < rule.below;
}

std::string FieldRefusal(int number, std::string_view value) {
  const FieldRule& rule = RuleFor(number);
  for (const char c : value) {
    if (c == ' ' || KeyFitsItem(number, std::string_view(&c, 1))) continue;
    return "the character '" + EscapeForReport(std::string_view(&c, 1)) + "'" +
           " is not taken (it takes " + std::string(rule.described) + ", and spaces)";
  }
  if (value.size() > rule.maxLength) {
    return "it takes at most " + std::to_string(rule.maxLength) + " characters, not " +
           std::to_string(value.size());
  }
  return "";
}

void EditField(SetupContext& ctx, int number) {
  SetupState& state = ctx.state;
  Screen& screen = ctx.console.screen();
  const FieldRule& rule = RuleFor(number);
  std::string& value = Item(state, number).value;
  state.EditKey.clear();
  for (;;) {
    std::string buffer;
    screen.SetColour(10, 0);
    PlaceEditCursor(screen, rule.row);
    while (!(state.EditKey.size() == 1 && state.EditKey[0] == kEnter)) {
      const Place last = LastTypedCell(screen);
      state.EditKey = WaitForKey(ctx);
      const size_t typed = buffer.size();
      if (state.EditKey == " ") {
        screen.Write(" ");
        buffer += ' ';
        value = buffer;
      }
      if (state.EditKey.size() == 1 && state.EditKey[0] == kBackspace && typed > 0) {
        screen.Locate(last.row, last.col);
        screen.Write(" ");
        screen.Locate(last.row, last.col);
        buffer.pop_back();
        value = buffer;
      }
      if (KeyFitsItem(number, state.EditKey)) {
        buffer += state.EditKey;
        screen.Write(state.EditKey);
        value = buffer;
      }
    }
    if (buffer.size() <= rule.maxLength) break;
    // Too long: blank the entry area and type it again.
    state.EditKey.clear();
    value.clear();
    PlaceEditCursor(screen, rule.row);
    screen.Write(std::string(rule.overflowBlank, ' '));
    screen.Locate(rule.row, kEditColumn);
  }

  if (number == kHostDirItem && !CheckHostMenu(ctx)) return;
  switch (number) {
    case kNodeNumberItem:
      state.CurrentItem = kHostDirItem;
      break;
    case kHostDirItem:
      state.CurrentItem = state.ModuleInstalled ? kInstallItem : kModuleDirItem;
      break;
    case kModuleDirItem:
      state.CurrentItem = kIrqItem;
      break;
    default:
      state.CurrentItem = kSaveItem;
      break;
  }
  screen.SetCursorVisible(false);
  state.EditKey.clear();
  state.KeyText.clear();
}

bool CheckHostMenu(SetupContext& ctx) {
  SetupState& state = ctx.state;
  Screen& screen = ctx.console.screen();
  const std::string& hostDir = Item(state, kHostDirItem).value;
  bool listed = false;
  try {
    LineReader reader =
        OpenTextFile(ctx.files, Trim(hostDir) + std::string(kMenuFile), kSetupLineLimit);
    TextSearch marker(kModuleMarker, false);
    std::string line;
    while (reader.Next(line, marker.Sink())) {
      screen.WriteLine(line);
      if (marker.found()) listed = true;
      marker.Reset();
    }
  } catch (const RuntimeError& e) {
    RecordFailure(state, "read the LORD directory's menu", e);
    ShowErrorNotice(ctx, "The Directory " + hostDir + " does not exist.", 17,
                    NoticeSound::kHighSweep, true);
    // Nothing is listed in a menu file that cannot be read.
    state.ModuleInstalled = false;
    StartOver(state);
    state.EditKey.clear();
    return false;
  }
  state.ModuleInstalled = listed;
  return true;
}

}  // namespace cw
