// The installer's program-wide state: the form's six items, the highlighted item, what this
// run has found and saved, and the last keys read. Held with the platform seams by one
// context.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/runtime_error.h"
#include "platform/speaker.h"

namespace cw {

// One row of the form. Items 5 and 6 are actions and keep an empty value.
struct FormItem {
  std::string label;
  std::string value;
  std::string help;
};

constexpr int kFormItems = 6;

// The four edited items, numbered as on the form.
enum ItemNumber : int {
  kNodeNumberItem = 1,
  kHostDirItem = 2,
  kModuleDirItem = 3,
  kIrqItem = 4,
  kSaveItem = 5,
  kInstallItem = 6,
};

// The form's values as the last successful save wrote them, blanks removed.
struct SavedValues {
  std::string nodeNumber;
  std::string hostDir;
  std::string moduleDir;
  std::string nonStandardIrq;
};

std::array<FormItem, kFormItems> DefaultSetupForm();

struct SetupState {
  std::array<FormItem, kFormItems> SetupForm = DefaultSetupForm();
  int CurrentItem = 1;
  // Whether the host's menu file lists the module, as far as this run has seen or made it.
  bool ModuleInstalled = false;
  bool ConfigSaved = false;
  SavedValues Saved;
  std::string KeyText;  // the last key read by the key loop
  std::string EditKey;  // the last key read by the field editor
  // One line per action that failed in this run, with the file's DOS and Linux paths and
  // the system's reason, for standard error once the screen is handed back (the notices on
  // the screen keep their classic texts).
  std::vector<std::string> FailureReports;
  // Whether the last save, install or uninstall failed: the program's exit status says so.
  bool LastActionFailed = false;
  // Run from the command line, without the form: a notice is not shown on row 21 with its
  // tones and pause but kept, one line each, for standard error.
  bool WithoutForm = false;
  std::vector<std::string> Notices;
};

struct SetupContext {
  SetupContext(Clock& c, Console& screenAndKeys, Speaker& s, FileSystem& f)
      : clock(c), console(screenAndKeys), speaker(s), files(f) {}
  // The platform seams the installer works through (it has no caller's line).
  Clock& clock;
  Console& console;
  Speaker& speaker;
  FileSystem& files;
  SetupState state;
};

// Item `number` (1-6) of the form.
FormItem& Item(SetupState& state, int number);

// Item 6's label and help line follow ModuleInstalled.
void ChooseInstallItem(SetupState& state);

// Every item back to its default, the first item highlighted, nothing saved in this run.
void StartOver(SetupState& state);

// Notes that `action` ("save", "install", ...) could not be done, with `e`, for the report.
void RecordFailure(SetupState& state, std::string_view action, const RuntimeError& e);

}  // namespace cw
