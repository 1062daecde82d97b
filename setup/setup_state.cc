/*
 * Builds the form's default rows and makes the changes to the shared state that several actions
 * need. Item 6 has two wordings chosen by ModuleInstalled, so its row must be refreshed whenever
 * that flag changes. Failures are added as finished lines of text, in the order they happen.
 */
#include "setup/setup_state.h"

#include "platform/report_text.h"

namespace cw {

namespace {

std::string Blanks(size_t count) {
  return std::string(count, ' ');
}

std::string InstallLabel(bool installed) {
  return installed ? "Uninstall Charmwright" : "Install Charmwright";
}

std::string InstallHelp(bool installed) {
  if (installed)
    return Blanks(2) + "Take this IGM out of LORD's 3RDPARTY.DAT and menu files." + Blanks(1);
  return Blanks(3) + "Write to LORD's 3RDPARTY.DAT file to include this IGM." + Blanks(1);
}

}  // namespace

// The blanks centre each help text and pad it to 59 characters (item 6's install text to 58), so
// that one drawn over another leaves no stray letters.
std::array<FormItem, kFormItems> DefaultSetupForm() {
  return {{
      {"Node number.................", "1",
       Blanks(14) + "Node number for this configuration" + Blanks(11)},
      {"LORD main directory.........", "C:\\LORD\\",
       Blanks(9) + "The PATH to your LORD (3RDPARTY.DAT) file." + Blanks(8)},
      {"IGM main directory..........", "C:\\LORD\\IGM\\",
       Blanks(7) + "The Path to Charmwright.EXE (current directory)" + Blanks(5)},
      {"Non-Standard IRQ............", "0",
       Blanks(9) + "Change this only if you know you need to." + Blanks(9)},
      {"Save Node Configuration", "",
       Blanks(13) + "Save the information for this Node." + Blanks(11)},
      {InstallLabel(false), "", InstallHelp(false)},
  }};
}

FormItem& Item(SetupState& state, int number) {
  // A number outside 1 to 6 throws std::out_of_range; 0 becomes a huge index and is caught as
  // well.
  return state.SetupForm.at(static_cast<size_t>(number - 1));
}

void ChooseInstallItem(SetupState& state) {
  FormItem& item = Item(state, kInstallItem);
  item.label = InstallLabel(state.ModuleInstalled);
  item.help = InstallHelp(state.ModuleInstalled);
}

void RecordFailure(SetupState& state, std::string_view action, const RuntimeError& e) {
  state.FailureReports.push_back(FailureReport("cwsetup", "cannot " + std::string(action), e));
}

void StartOver(SetupState& state) {
  state.SetupForm = DefaultSetupForm();
  state.CurrentItem = 1;
  state.ConfigSaved = false;
  // ModuleInstalled outlives the reset while the defaults carry the install wording, so this has
  // to follow them.
  ChooseInstallItem(state);
}

}  // namespace cw
