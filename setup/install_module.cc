#include "setup/install_module.h"

#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "setup/setup_screen.h"

namespace cw {

namespace {

constexpr std::string_view kMenuLine = "`2(`01`2) `2Charm`0wright!";
constexpr std::string_view kMenuSeparator =
    "`2-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
constexpr std::string_view kModuleName = "`2Charm`0wright!";

bool Contains(const std::string& line, std::string_view marker) {
  return line.find(marker) != std::string::npos;
}

// The host directory as the form holds it, without the blanks the field may carry, so that
// install and uninstall use the directory the host check looked at.
std::string HostDir(SetupState& state) {
  return Trim(Item(state, kHostDirItem).value);
}

void MissingNotice(SetupContext& ctx, const std::string& text) {
  ShowErrorNotice(ctx, text, 17, NoticeSound::kHighSweep, true);
}

}  // namespace

std::string ModuleCommandLine(const SetupState& state) {
  const std::string& saved = state.Saved.moduleDir;
  return Trim(state.SetupForm[kModuleDirItem - 1].value) + "CWRIGHT1.EXE /CP" +
         saved.substr(0, saved.empty() ? 0 : saved.size() - 1) + " /N*";
}

void InstallModule(SetupContext& ctx) {
  SetupState& state = ctx.state;
  if (!state.ConfigSaved) {
    ShowErrorNotice(ctx, "Config file not Installed.", 26, NoticeSound::kLowSweep, false);
    return;
  }
  // The command line would name no module directory at all.
  if (state.Saved.moduleDir.empty()) {
    MissingNotice(ctx, "The IGM main directory was saved empty.");
    return;
  }
  FileSystem& files = ctx.platform.files();
  const std::string hostDir = HostDir(state);
  const std::string missing = "The Directory " + state.Saved.hostDir + " does not exist.";
  try {
    files.AppendFile(hostDir + "3RDMENU.TXT",
                     JoinLines({std::string(kMenuLine), std::string(kMenuSeparator)}));
  } catch (const RuntimeError&) {
    MissingNotice(ctx, missing);
    return;
  }
  // The menu lists the module now, whatever becomes of the module list.
  state.ModuleInstalled = true;
  try {
    files.AppendFile(hostDir + "3RDPARTY.DAT",
                     JoinLines({ModuleCommandLine(state), std::string(kModuleName)}));
  } catch (const RuntimeError&) {
    MissingNotice(ctx, missing);
  }
}

void UninstallModule(SetupContext& ctx) {
  SetupState& state = ctx.state;
  FileSystem& files = ctx.platform.files();
  const std::string hostDir = HostDir(state);

  const std::string menuFile = hostDir + "3RDMENU.TXT";
  std::string content;
  try {
    content = files.ReadFile(menuFile);
  } catch (const RuntimeError&) {
    MissingNotice(ctx, "The File 3RDMENU.TXT does not exist.");
    return;
  }
  // The menu keeps its number of lines: the module's line becomes an empty one.
  state.ModuleLines.clear();
  for (std::string& line : SplitLines(content)) {
    state.ModuleLines.push_back(Contains(line, "wright") ? std::string() : std::move(line));
  }
  try {
    files.ReplaceFile(menuFile, JoinLines(state.ModuleLines));
  } catch (const RuntimeError&) {
    MissingNotice(ctx, "The File 3RDMENU.TXT could not be written.");
    return;
  }
  state.ModuleInstalled = false;
  state.ModuleLines.clear();

  const std::string listFile = hostDir + "3RDPARTY.DAT";
  try {
    content = files.ReadFile(listFile);
  } catch (const RuntimeError&) {
    MissingNotice(ctx, "The File 3RDPARTY.DAT does not exist.");
    return;
  }
  for (std::string& line : SplitLines(content)) {
    if (!Contains(line, "CWRIGHT1") && !Contains(line, "wright"))
      state.ModuleLines.push_back(std::move(line));
  }
  try {
    files.ReplaceFile(listFile, JoinLines(state.ModuleLines));
  } catch (const RuntimeError&) {
    MissingNotice(ctx, "The File 3RDPARTY.DAT could not be written.");
  }
}

}  // namespace cw
