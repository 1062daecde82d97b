// A scripted run of the installer's form: drive C at /c with C:\LORD\IGM\ in place, keys
// queued by name, and the screen and files looked at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "setup/module_entry.h"
#include "setup/setup_form.h"
#include "setup/setup_state.h"

namespace cw::test {

inline const std::string kUp("\0H", 2);
inline const std::string kDown("\0P", 2);
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";

// The seconds of one PC timer tick.
inline constexpr double kTick = 1.0 / 18.2;

// A platform with drive C at /c holding C:\LORD\IGM\, and a fresh installer on it.
struct SetupRun {
  SetupRun() {
    p.memory().SetDrive('C', "/c");
    p.memory().MakeDirectory("/c/LORD/IGM");
  }
  void Queue(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) p.QueueKey(key);
  }
  ScriptedPlatform p;
  SetupContext ctx{p.clock(), p.console(), p.speaker(), p.files()};
};

class SetupTest : public ::testing::Test {
 protected:
  void Keys(std::initializer_list<std::string> keys) {
    for (const std::string& key : keys) p.QueueKey(key);
  }
  void Type(std::string_view text) { p.QueueKeys(text); }
  void Down(int times) {
    for (int i = 0; i < times; ++i) p.QueueKey(kDown);
  }

  // Runs the form until it waits for a key the script does not hold: the screen then shows
  // what the operator sees while the program waits.
  void RunUntilWaiting() { EXPECT_THROW(RunSetupForm(ctx), ScriptExhausted); }
  // Runs the form to its end with Esc after the queued keys.
  void RunToEnd() {
    p.QueueKey(kEsc);
    RunSetupForm(ctx);
  }

  // Item 5 then item 6 on a fresh form: save, then install or uninstall.
  void SaveAndActOnItem6() {
    Down(4);
    Keys({kEnter, kEnter});
  }

  std::string Row(int row) { return p.screen().RowText(row); }
  // `length` characters of `row` from `col`.
  std::string TextAt(int row, int col, size_t length) {
    return Row(row).substr(static_cast<size_t>(col - 1), length);
  }
  const Cell& At(int row, int col) { return p.screen().At(row, col); }

  std::optional<std::string> File(const std::string& hostPath) {
    return p.memory().GetFile(hostPath);
  }
  void Put(const std::string& hostPath, std::string content) {
    p.memory().PutFile(hostPath, std::move(content));
  }

  SetupRun run_;
  ScriptedPlatform& p = run_.p;
  SetupContext& ctx = run_.ctx;
  SetupState& state = ctx.state;
};

// A fresh form's items as drawn from column 12 of rows 9-14 (the values of items 1-4 from
// column 40), and the help line of each as drawn from column 10 of row 23 while it is
// highlighted: 59 characters wide, the install item's 58.
inline const std::string kFreshItems[] = {"Node number.................1",
                                          "LORD main directory.........C:\\LORD\\",
                                          "IGM main directory..........C:\\LORD\\IGM\\",
                                          "Non-Standard IRQ............0",
                                          "Save Node Configuration",
                                          "Install Charmwright"};
inline const std::string kHelpLines[] = {
    "              Node number for this configuration           ",
    "         The PATH to your LORD (3RDPARTY.DAT) file.        ",
    "       The Path to Charmwright.EXE (current directory)     ",
    "         Change this only if you know you need to.         ",
    "             Save the information for this Node.           ",
    "   Write to LORD's 3RDPARTY.DAT file to include this IGM. "};

// The module's four lines as an install appends them with the default form (their texts are
// checked against the host's in module_entry_test.cc).
inline const std::string kMenuLine = std::string(cw::kMenuLine) + "\r\n";
inline const std::string kMenuSeparator = std::string(cw::kMenuSeparator) + "\r\n";
inline const std::string kMenuEntry = kMenuLine + kMenuSeparator;
inline const std::string kModuleEntry =
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n" + std::string(cw::kModuleName) + "\r\n";

}  // namespace cw::test
