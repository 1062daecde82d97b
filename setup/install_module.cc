#include "setup/install_module.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// One line of a host file as an install reads it: its text and the line end it had ("\r\n",
// "\n" or "\r" as text_file.h takes them, none for a last line without one).
struct HostLine {
  std::string text;
  std::string end;
};

bool SameTexts(const std::vector<HostLine>& a, const std::vector<HostLine>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const HostLine& x, const HostLine& y) { return x.text == y.text; });
}

// The whole of the file as it stood when the replacement began. An install must know the
// whole file before it writes anything (a file that lists the module already is not written
// at all), and the old content can be read only once: so it is held, up to kSetupFileLimit.
std::vector<HostLine> ReadHostLines(Replacement& replacement) {
  std::vector<HostLine> lines;
  InputFile* old = replacement.previous();
  if (old == nullptr) return lines;
  std::string content;
  char chunk[8192];
  while (const size_t done = old->Read(chunk, sizeof chunk)) {
    content.append(chunk, done);
    if (content.size() > kSetupFileLimit) {
      ThrowFileError(kPathFileAccessError, old->subject(), old->hostPath(),
                     "the file is longer than " + std::to_string(kSetupFileLimit) +
                         " bytes, which the installer does not rewrite; the file is as it was");
    }
  }
  for (size_t at = 0; at < content.size();) {
    const size_t stop = content.find_first_of("\r\n", at);
    if (stop == std::string::npos) {
      lines.push_back({content.substr(at), ""});
      break;
    }
    const size_t endLength = content.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({content.substr(at, stop - at), content.substr(stop, endLength)});
    at = stop + endLength;
  }
  return lines;
}

// Writes `lines` as the new content, each with its own line end; a line that had none (the
// old last line) gets carriage return and line feed when lines follow it now.
void WriteHostLines(Replacement& replacement, const std::vector<HostLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    replacement.Write(lines[i].text);
    replacement.Write(lines[i].end.empty() && i + 1 < lines.size() ? "\r\n" : lines[i].end);
  }
}

// The menu with the module's line once. A second one goes, with the separator right after
// it. Without one, the line goes back into the line an uninstall emptied before the
// separator it left, or, when there is no such line, both lines are added at the end.
std::vector<HostLine> MenuWithModule(const std::vector<HostLine>& lines) {
  std::vector<HostLine> menu;
  bool listed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Contains(lines[i].text, kModuleMarker)) {
      if (listed) {
        if (i + 1 < lines.size() && lines[i + 1].text == kMenuSeparator) ++i;
        continue;
      }
      listed = true;
    }
    menu.push_back(lines[i]);
  }
  if (listed) return menu;
  for (size_t i = 0; i + 1 < menu.size(); ++i) {
    if (menu[i].text.empty() && menu[i + 1].text == kMenuSeparator) {
      menu[i].text = kMenuLine;
      return menu;
    }
  }
  menu.push_back({std::string(kMenuLine), "\r\n"});
  menu.push_back({std::string(kMenuSeparator), "\r\n"});
  return menu;
}

// Whether a module-list line is the module's, as an uninstall judges it.
bool IsModuleListLine(std::string_view line) {
  return Contains(line, kProgramMarker) || Contains(line, kModuleMarker);
}

// The module list with the module's entry once, as `commandLine` gives it: in place of the
// first of the module's lines (any other of them goes), or at the end when it has none.
std::vector<HostLine> ListWithModule(const std::vector<HostLine>& lines,
                                     const std::string& commandLine) {
  std::vector<HostLine> list;
  bool placed = false;
  auto place = [&] {
    list.push_back({commandLine, "\r\n"});
    list.push_back({std::string(kModuleName), "\r\n"});
    placed = true;
  };
  for (const HostLine& line : lines) {
    if (!IsModuleListLine(line.text)) {
      list.push_back(line);
    } else if (!placed) {
      place();
    }
  }
  if (!placed) place();
  return list;
}

// Writes `target` to the replacement's temporary file unless the file holds those lines
// already; whether it did.
bool WriteUnlessThere(Replacement& replacement, const std::vector<HostLine>& old,
                      const std::vector<HostLine>& target) {
  if (SameTexts(old, target)) return false;
  WriteHostLines(replacement, target);
  return true;
}

// Puts `first`, then `second` in place (a null one is a file that stays as it is). When
// either fails, both are put back, so that after a failure both files hold what they held
// (or, should a put-back fail as well, the error's reason says so). A crash between the two
// renames leaves the first new and the second old: the callers choose the order that makes
// that state harmless and the next install finish it.
void CommitInTurn(Replacement* first, Replacement* second) {
  try {
    for (Replacement* replacement : {first, second}) {
      if (replacement != nullptr) replacement->Commit();
    }
  } catch (const RuntimeError& e) {
    std::string reason = e.reason();
    for (Replacement* replacement : {second, first}) {
      if (replacement == nullptr) continue;
      try {
        replacement->PutBack();
      } catch (const RuntimeError& also) {
        reason += "; and " + also.subject() + " could not be put back as it was: " + also.reason();
      }
    }
    throw RuntimeError(e.number(), e.subject(), e.hostPath(), reason);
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
  FileSystem& files = ctx.files;
  const std::string hostDir = HostDir(state);
  // Each file is brought on its own to the state that lists the module once, and is not
  // written when it is there already; so an install finishes whatever an earlier one,
  // stopped part-way, or an uninstall left. The module list is put in place first: stopped
  // between the two, the menu does not yet offer a module the host cannot start, and item 6
  // (which follows the menu) offers the install that finishes the job.
  std::unique_ptr<Replacement> menu, list;
  bool menuListed = false;
  try {
    menu = BeginRewrite(files, hostDir + std::string(kMenuFile));
    const std::vector<HostLine> menuLines = ReadHostLines(*menu);
    menuListed = std::any_of(menuLines.begin(), menuLines.end(), [](const HostLine& line) {
      return Contains(line.text, kModuleMarker);
    });
    const bool menuChanges = WriteUnlessThere(*menu, menuLines, MenuWithModule(menuLines));
    list = BeginRewrite(files, hostDir + std::string(kModuleListFile));
    const std::vector<HostLine> listLines = ReadHostLines(*list);
    const bool listChanges =
        WriteUnlessThere(*list, listLines, ListWithModule(listLines, ModuleCommandLine(state)));
    CommitInTurn(listChanges ? list.get() : nullptr, menuChanges ? menu.get() : nullptr);
  } catch (const RuntimeError& e) {
    // Item 6 follows what the menu holds, should a put-back have failed.
    state.ModuleInstalled = menuListed || (menu && menu->inPlace());
    Failed(ctx, "install", e, "The Directory " + state.Saved.hostDir + " does not exist.");
    return;
  }
  state.ModuleInstalled = true;
  state.LastActionFailed = false;
}

void UninstallModule(SetupContext& ctx) {
  SetupState& state = ctx.state;
  FileSystem& files = ctx.files;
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
      if (IsModuleListLine(line)) return std::nullopt;
      return line;
    });
    // The menu first: stopped between the two, the host no longer offers the module, and item
    // 6 offers the install that brings both back to listing it.
    CommitInTurn(menu.get(), list.get());
  } catch (const RuntimeError& e) {
    state.ModuleInstalled = !menu->inPlace();
    Failed(ctx, "uninstall", e, Concerns(e, menuFile) ? menuUnwritten : listUnwritten);
    return;
  }
  state.ModuleInstalled = false;
  state.LastActionFailed = false;
}

}  // namespace cw
