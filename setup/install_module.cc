#include "setup/install_module.h"

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include "platform/basic_text.h"
#include "platform/file_failure.h"
#include "platform/file_replacement.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "setup/module_entry.h"
#include "setup/setup_screen.h"

namespace cw {

namespace {

bool Contains(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

// The host directory as the form holds it, without the blanks the field may carry, so that
// install and uninstall use the directory the host check looked at.
std::string HostDir(SetupState& state) {
  return Trim(Item(state, kHostDirItem).value);
}

void MissingNotice(SetupContext& ctx, const std::string& text) {
  ShowErrorNotice(ctx, text, 17, NoticeSound::kHighSweep, true);
}

// Whether a failure concerns `file` (the file itself or its temporary file).
bool Concerns(const RuntimeError& e, const std::string& file) {
  return e.subject().compare(0, file.size(), file) == 0;
}

// Begins replacing one of the host's files through its temporary file beside it.
std::unique_ptr<Replacement> BeginRewrite(FileSystem& files, const std::string& file) {
  return files.BeginReplace(file, FileSystem::TemporaryNameFor(file));
}

// The file's old content, byte for byte, then `lines`: what appending them gives.
void CopyAndAdd(Replacement& replacement, std::initializer_list<std::string_view> lines) {
  if (InputFile* old = replacement.previous()) {
    char chunk[8192];
    while (const size_t done = old->Read(chunk, sizeof chunk)) {
      replacement.Write(std::string_view(chunk, done));
    }
  }
  for (std::string_view line : lines) {
    replacement.Write(line);
    replacement.Write("\r\n");
  }
}

// Copies the old content's lines, each as `rewrite` gives it back (none: dropped), each ended
// by carriage return and line feed. A line longer than kSetupLineLimit is not rewritten: it
// cannot be looked at whole, and nothing of it may be lost, so the file is left as it was.
void RewriteLines(Replacement& replacement,
                  const std::function<std::optional<std::string>(const std::string&)>& rewrite) {
  InputFile& old = *replacement.previous();
  LineReader reader(old, kSetupLineLimit);
  std::string line;
  while (reader.Next(line)) {
    if (reader.cut()) {
      ThrowFileError(kPathFileAccessError, old.subject(), old.hostPath(),
                     "line " + std::to_string(reader.lineNumber()) + " is longer than " +
                         std::to_string(kSetupLineLimit) +
                         " bytes, which the installer does not rewrite; the file is as it was");
    }
    if (const std::optional<std::string> kept = rewrite(line)) {
      replacement.Write(*kept);
      replacement.Write("\r\n");
    }
  }
}

// The action failed: noted for standard error, the exit status and the screen.
void Failed(SetupContext& ctx, std::string_view action, const RuntimeError& e,
            const std::string& notice) {
  RecordFailure(ctx.state, action, e);
  ctx.state.LastActionFailed = true;
  MissingNotice(ctx, notice);
}

// An install refused before anything was written.
void Refused(SetupState& state, const std::string& why) {
  state.FailureReports.push_back("cwsetup: install refused: " + why);
  state.LastActionFailed = true;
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
    Refused(state, "the node configuration was not saved in this run");
    ShowErrorNotice(ctx, "Config file not Installed.", 26, NoticeSound::kLowSweep, false);
    return;
  }
  // The command line would name no module directory at all.
  if (state.Saved.moduleDir.empty()) {
    Refused(state, "the IGM main directory was saved empty");
    MissingNotice(ctx, "The IGM main directory was saved empty.");
    return;
  }
  FileSystem& files = ctx.platform.files();
  const std::string hostDir = HostDir(state);
  // The two files change together: both are written beside themselves first, then put in
  // place, so that a failure part-way never leaves the menu listing a module the module list
  // does not hold.
  std::unique_ptr<Replacement> menu;
  try {
    menu = BeginRewrite(files, hostDir + std::string(kMenuFile));
    CopyAndAdd(*menu, {kMenuLine, kMenuSeparator});
    const std::unique_ptr<Replacement> list =
        BeginRewrite(files, hostDir + std::string(kModuleListFile));
    CopyAndAdd(*list, {ModuleCommandLine(state), kModuleName});
    CommitTogether(*menu, *list);
  } catch (const RuntimeError& e) {
    // Item 6 follows what the menu holds, should a put-back have failed.
    state.ModuleInstalled = menu && menu->inPlace();
    Failed(ctx, "install", e, "The Directory " + state.Saved.hostDir + " does not exist.");
    return;
  }
  state.ModuleInstalled = true;
  state.LastActionFailed = false;
}

void UninstallModule(SetupContext& ctx) {
  SetupState& state = ctx.state;
  FileSystem& files = ctx.platform.files();
  const std::string hostDir = HostDir(state);
  const std::string menuFile = hostDir + std::string(kMenuFile);
  const std::string listFile = hostDir + std::string(kModuleListFile);
  const std::string menuUnwritten = "The File " + std::string(kMenuFile) + " could not be written.";
  const std::string listUnwritten =
      "The File " + std::string(kModuleListFile) + " could not be written.";

  std::unique_ptr<Replacement> menu;
  try {
    menu = BeginRewrite(files, menuFile);
    if (!menu->previous()) ThrowSystemError(ENOENT, menuFile, menu->hostPath());
  } catch (const RuntimeError& e) {
    Failed(ctx, "uninstall", e, "The File " + std::string(kMenuFile) + " does not exist.");
    return;
  }
  try {
    // The menu keeps its number of lines: the module's line becomes an empty one.
    RewriteLines(*menu, [](const std::string& line) {
      return std::optional<std::string>(Contains(line, kModuleMarker) ? "" : line);
    });
  } catch (const RuntimeError& e) {
    Failed(ctx, "uninstall", e, menuUnwritten);
    return;
  }

  const std::string listMissing = "The File " + std::string(kModuleListFile) + " does not exist.";
  std::unique_ptr<Replacement> list;
  try {
    list = BeginRewrite(files, listFile);
  } catch (const RuntimeError& e) {
    // The module list is there but cannot be read or locked (a disk error, no permission):
    // neither file changes, so that the two keep agreeing.
    Failed(ctx, "uninstall", e, listMissing);
    return;
  }
  if (!list->previous()) {
    // Without a module list the menu alone changes, as the classic installer did.
    try {
      menu->Commit();
      state.ModuleInstalled = false;
    } catch (const RuntimeError& menuFailure) {
      RecordFailure(state, "uninstall", menuFailure);
    }
    Failed(ctx, "uninstall",
           RuntimeError(kFileNotFound, listFile, list->hostPath(), SystemReason(ENOENT)),
           listMissing);
    return;
  }
  try {
    RewriteLines(*list, [](const std::string& line) -> std::optional<std::string> {
      if (Contains(line, kProgramMarker) || Contains(line, kModuleMarker)) return std::nullopt;
      return line;
    });
    CommitTogether(*menu, *list);
  } catch (const RuntimeError& e) {
    state.ModuleInstalled = !menu->inPlace();
    Failed(ctx, "uninstall", e, Concerns(e, menuFile) ? menuUnwritten : listUnwritten);
    return;
  }
  state.ModuleInstalled = false;
  state.LastActionFailed = false;
}

}  // namespace cw
