#include "setup/install_module.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "setup/save_node_config.h"
#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

const std::string kOtherMenu = "`2(`0A`2) `2Another place\r\n";
const std::string kOtherModule = "C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n";

using InstallModuleTest = SetupTest;

TEST_F(InstallModuleTest, SaveThenInstallCreatesBothHostFiles) {
  SaveAndActOnItem6();
  RunUntilWaiting();
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kMenuEntry);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kModuleEntry);
  EXPECT_TRUE(state.ModuleInstalled);
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_EQ(TextAt(14, 12, 21), "Uninstall Charmwright");
  EXPECT_TRUE(p.tones().empty());
}

TEST_F(InstallModuleTest, InstallAppendsToTheHostFilesEveryTime) {
  Put("/c/LORD/3RDMENU.TXT", kOtherMenu);
  Put("/c/LORD/3RDPARTY.DAT", kOtherModule);
  SaveAndActOnItem6();
  RunToEnd();
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + kMenuEntry);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry);

  // A second run starts from the defaults and appends the entries once more.
  SetupContext again(p);
  for (const std::string& key : {kDown, kDown, kDown, kDown, kEnter, kEnter, kEsc}) p.QueueKey(key);
  RunSetupForm(again);
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + kMenuEntry + kMenuEntry);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry + kModuleEntry);
}

TEST_F(InstallModuleTest, TheCommandLineJoinsTheFormsAndTheSavedModuleDirectory) {
  const struct {
    std::string formDir, savedDir, line;
  } cases[] = {
      {"C:\\LORD\\IGM\\", "C:\\LORD\\IGM\\", "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*"},
      // Without its backslash the program path runs together and /CP loses a letter.
      {"C:\\LORD\\IGM", "C:\\LORD\\IGM", "C:\\LORD\\IGMCWRIGHT1.EXE /CPC:\\LORD\\IG /N*"},
      // Edited after the save: the program path follows the form, /CP the save.
      {"D:\\DOORS\\", "C:\\LORD\\IGM\\", "D:\\DOORS\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*"},
      {"  C:\\LORD\\IGM\\ ", "C:\\LORD\\IGM\\", "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*"},
  };
  for (const auto& c : cases) {
    SetupState s;
    Item(s, 3).value = c.formDir;
    s.Saved.moduleDir = c.savedDir;
    EXPECT_EQ(ModuleCommandLine(s), c.line);
  }
}

TEST_F(InstallModuleTest, AModuleDirectoryWithoutBackslashIsRegisteredAsTyped) {
  Down(2);
  Keys({kEnter, "C", ":", "\\", "L", "O", "R", "D", "\\", "I", "G", "M", kEnter});
  Keys({kDown, kEnter, kEnter});
  RunToEnd();
  EXPECT_TRUE(p.memory().HasFile("/c/LORD/IGMIGM1.DAT"));
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"),
            "C:\\LORD\\IGMCWRIGHT1.EXE /CPC:\\LORD\\IG /N*\r\n`2Charm`0wright!\r\n");
}

TEST_F(InstallModuleTest, BlanksAroundTheHostDirectoryDoNotMoveTheFiles) {
  SaveNodeConfig(ctx);
  Item(state, 2).value = " C:\\LORD\\  ";
  InstallModule(ctx);
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kMenuEntry);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kModuleEntry);
}

TEST_F(InstallModuleTest, InstallBeforeASaveIsRefused) {
  p.screen().SetCursorVisible(true);
  InstallModule(ctx);
  EXPECT_EQ(TextAt(21, 26, 26), "Config file not Installed.");
  EXPECT_EQ(At(21, 26).fg, 12);
  ASSERT_EQ(p.tones().size(), 34u);
  EXPECT_EQ(p.tones().front().hz, 37);
  EXPECT_DOUBLE_EQ(p.tones().front().seconds, 0.25 * kTick);
  EXPECT_TRUE(p.screen().CursorVisible());
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDMENU.TXT"));
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDPARTY.DAT"));
  EXPECT_FALSE(state.ModuleInstalled);
}

TEST_F(InstallModuleTest, AnEmptySavedModuleDirectoryIsRefused) {
  Item(state, 3).value = "";
  SaveNodeConfig(ctx);
  ASSERT_TRUE(state.ConfigSaved);
  InstallModule(ctx);
  EXPECT_EQ(TextAt(21, 17, 39), "The IGM main directory was saved empty.");
  EXPECT_EQ(p.tones().size(), 501u);
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDMENU.TXT"));
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDPARTY.DAT"));
  EXPECT_FALSE(state.ModuleInstalled);
}

TEST_F(InstallModuleTest, AMissingHostDirectoryWritesNothing) {
  Item(state, 2).value = "C:\\NONE\\";
  SaveNodeConfig(ctx);
  p.screen().SetCursorVisible(true);
  InstallModule(ctx);
  EXPECT_EQ(TextAt(21, 17, 38), "The Directory C:\\NONE\\ does not exist.");
  EXPECT_FALSE(p.screen().CursorVisible());
  EXPECT_EQ(p.tones().size(), 501u);
  EXPECT_EQ(p.memory().FileNames("/c"), std::vector<std::string>{"LORD"});
  EXPECT_FALSE(state.ModuleInstalled);
}

TEST_F(InstallModuleTest, AFailurePartWayLeavesBothHostFilesAsTheyWere) {
  // Each step of the two replacements in turn: the menu and the module list always agree.
  const struct {
    const char* step;
    MemoryFileSystem::Op op;
    std::string path;
    int err;
  } cases[] = {
      {"menu temporary", MemoryFileSystem::Op::kCreate, "/c/LORD/3RDMENU.TXT.$$$", EACCES},
      {"module list written", MemoryFileSystem::Op::kWrite, "/c/LORD/3RDPARTY.DAT.$$$", ENOSPC},
      {"module list flushed", MemoryFileSystem::Op::kSync, "/c/LORD/3RDPARTY.DAT.$$$", EIO},
      {"module list permissions", MemoryFileSystem::Op::kChmod, "/c/LORD/3RDPARTY.DAT.$$$", EIO},
      {"menu renamed", MemoryFileSystem::Op::kRename, "/c/LORD/3RDMENU.TXT", EIO},
      {"module list renamed", MemoryFileSystem::Op::kRename, "/c/LORD/3RDPARTY.DAT", EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    SetupRun run;
    MemoryFileSystem& memory = run.p.memory();
    memory.PutFile("/c/LORD/3RDMENU.TXT", kOtherMenu);
    memory.PutFile("/c/LORD/3RDPARTY.DAT", kOtherModule);
    SaveNodeConfig(run.ctx);
    memory.FailNext(c.op, c.path, c.err);
    InstallModule(run.ctx);
    EXPECT_EQ(run.p.screen().RowText(21).substr(16, 38),
              "The Directory C:\\LORD\\ does not exist.");
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT"), kOtherMenu);
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDPARTY.DAT"), kOtherModule);
    EXPECT_EQ(memory.FileNames("/c/LORD"),
              (std::vector<std::string>{"3RDMENU.TXT", "3RDPARTY.DAT", "CWRIGHT.LCK", "IGM"}));
    EXPECT_FALSE(run.ctx.state.ModuleInstalled);
    EXPECT_TRUE(run.ctx.state.LastActionFailed);
    ASSERT_EQ(run.ctx.state.FailureReports.size(), 1u);
    EXPECT_EQ(run.ctx.state.FailureReports[0].rfind("cwsetup: install failed: C:\\LORD\\3RD", 0),
              0u)
        << run.ctx.state.FailureReports[0];
  }
}

TEST_F(InstallModuleTest, AFailedPutBackIsToldAndItem6FollowsTheMenu) {
  Put("/c/LORD/3RDMENU.TXT", kOtherMenu);
  SaveNodeConfig(ctx);
  // The module list's rename fails, and so does the rename that would put the menu back.
  p.memory().FailNext(MemoryFileSystem::Op::kRename, "/c/LORD/3RDPARTY.DAT", EIO);
  p.memory().OnNext(MemoryFileSystem::Op::kRename, "/c/LORD/3RDPARTY.DAT", [&] {
    p.memory().FailNext(MemoryFileSystem::Op::kRename, "/c/LORD/3RDMENU.TXT", EIO);
  });
  InstallModule(ctx);
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + kMenuEntry);
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDPARTY.DAT"));
  EXPECT_TRUE(state.ModuleInstalled);  // the menu lists it: item 6 offers to take it out
  ASSERT_EQ(state.FailureReports.size(), 1u);
  EXPECT_NE(state.FailureReports[0].find("3RDMENU.TXT could not be put back as it was"),
            std::string::npos)
      << state.FailureReports[0];
}

class UninstallModuleTest : public SetupTest {
 protected:
  // The host check finds the module, then Enter on item 6 uninstalls.
  void CheckThenUninstall() {
    Keys({kDown, kEnter, kEnter, kEnter});
    RunUntilWaiting();
  }
};

TEST_F(UninstallModuleTest, TheMenuKeepsItsLinesAndTheModuleListDropsTheModules) {
  std::string longMenu, longList;
  for (int i = 1; i <= 30; ++i) longMenu += "menu line " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 25; ++i) longList += "module line " + std::to_string(i) + "\r\n";
  const struct {
    std::string menu, list;
    std::string menuAfter, listAfter;
  } cases[] = {
      {"A\r\n`2(`01`2) `2Charm`0wright!\r\nB\r\n", "X\r\n" + kModuleEntry + "Y\r\n",
       "A\r\n\r\nB\r\n", "X\r\nY\r\n"},
      // The separator written by install carries no marker and stays.
      {kOtherMenu + kMenuEntry + "Z\r\n", kOtherModule + kModuleEntry,
       kOtherMenu + "\r\n" + kMenuSeparator + "Z\r\n", kOtherModule},
      // CWRIGHT1 alone is enough to drop a module-list line; the markers are case-sensitive.
      {"wright\r\nWright\r\n", "D:\\X\\CWRIGHT1.EXE /CPD:\\X /N*\r\nWright\r\nCWright1\r\n",
       "\r\nWright\r\n", "Wright\r\nCWright1\r\n"},
      {longMenu + "Charmwright\r\n", longList + kModuleEntry, longMenu + "\r\n", longList},
      {"wright", "", "\r\n", ""},
  };
  for (const auto& c : cases) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    platform.memory().PutFile("/c/LORD/3RDMENU.TXT", c.menu);
    platform.memory().PutFile("/c/LORD/3RDPARTY.DAT", c.list);
    SetupContext& context = run.ctx;
    context.state.ModuleInstalled = true;
    UninstallModule(context);
    EXPECT_EQ(platform.memory().GetFile("/c/LORD/3RDMENU.TXT"), c.menuAfter);
    EXPECT_EQ(platform.memory().GetFile("/c/LORD/3RDPARTY.DAT"), c.listAfter);
    EXPECT_FALSE(context.state.ModuleInstalled);
    EXPECT_TRUE(platform.tones().empty());
  }
}

TEST_F(UninstallModuleTest, FilesWithoutTheModuleKeepTheirLines) {
  Put("/c/LORD/3RDMENU.TXT", kOtherMenu + "wright\r\n");  // the check finds a marker
  Put("/c/LORD/3RDPARTY.DAT", kOtherModule);
  CheckThenUninstall();
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + "\r\n");
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule);

  // Once more on files that hold no marker at all: rewritten with the same lines.
  state.ModuleInstalled = true;
  UninstallModule(ctx);
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + "\r\n");
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule);
}

TEST_F(UninstallModuleTest, ThroughTheFormItem6OffersToInstallAfterwards) {
  Put("/c/LORD/3RDMENU.TXT", kOtherMenu + kMenuEntry);
  Put("/c/LORD/3RDPARTY.DAT", kOtherModule + kModuleEntry);
  CheckThenUninstall();
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule);
  EXPECT_FALSE(state.ModuleInstalled);
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_EQ(TextAt(14, 12, 21), "Install Charmwright  ");
  // Both files were replaced through a temporary file beside them.
  const auto& log = p.memory().log();
  for (const char* entry : {"rename /c/LORD/3RDMENU.TXT.$$$ -> /c/LORD/3RDMENU.TXT",
                            "rename /c/LORD/3RDPARTY.DAT.$$$ -> /c/LORD/3RDPARTY.DAT"}) {
    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;
  }
}

TEST_F(UninstallModuleTest, MissingOrUnwritableFilesShowTheirNotice) {
  const std::string menu = kOtherMenu + kMenuEntry;
  const std::string list = kOtherModule + kModuleEntry;
  const struct {
    bool menuThere, listThere;
    std::string failRename;
    std::string notice;
    std::string menuAfter, listAfter;
    bool installedAfter;
  } cases[] = {
      {false, true, "", "The File 3RDMENU.TXT does not exist.", "", list, true},
      {true, false, "", "The File 3RDPARTY.DAT does not exist.",
       kOtherMenu + "\r\n" + kMenuSeparator, "", false},
      {true, true, "/c/LORD/3RDMENU.TXT", "The File 3RDMENU.TXT could not be written.", menu, list,
       true},
      // The module list cannot be put in place: the menu is put back, so the two agree.
      {true, true, "/c/LORD/3RDPARTY.DAT", "The File 3RDPARTY.DAT could not be written.", menu,
       list, true},
  };
  for (const auto& c : cases) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    MemoryFileSystem& memory = platform.memory();
    memory.MakeDirectory("/c/LORD");
    if (c.menuThere) memory.PutFile("/c/LORD/3RDMENU.TXT", menu);
    if (c.listThere) memory.PutFile("/c/LORD/3RDPARTY.DAT", list);
    if (!c.failRename.empty()) memory.FailNext(MemoryFileSystem::Op::kRename, c.failRename, EACCES);
    SetupContext& context = run.ctx;
    context.state.ModuleInstalled = true;
    platform.screen().SetCursorVisible(true);
    UninstallModule(context);

    EXPECT_EQ(platform.screen().RowText(21).substr(16, c.notice.size()), c.notice);
    EXPECT_EQ(platform.screen().At(21, 17).fg, 12);
    EXPECT_FALSE(platform.screen().CursorVisible());
    EXPECT_EQ(platform.tones().size(), 501u);
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT").value_or(""), c.menuAfter) << c.notice;
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDPARTY.DAT").value_or(""), c.listAfter) << c.notice;
    EXPECT_EQ(context.state.ModuleInstalled, c.installedAfter) << c.notice;
    EXPECT_TRUE(context.state.LastActionFailed);
    ASSERT_EQ(context.state.FailureReports.size(), 1u);
    EXPECT_EQ(context.state.FailureReports[0].rfind("cwsetup: uninstall failed: C:\\LORD\\3RD", 0),
              0u)
        << context.state.FailureReports[0];
    // The IGM directory and the lock file besides the host files there were.
    EXPECT_EQ(memory.FileNames("/c/LORD").size(), c.menuThere + c.listThere + 2u) << c.notice;
  }
}

TEST_F(UninstallModuleTest, AModuleListThatCannotBeOpenedChangesNeitherFile) {
  // Only a module list that is not there leaves the menu changed alone; one that is there
  // but cannot be read (a disk error, no permission) keeps both files as they were, and
  // standard error tells the true cause.
  using Op = MemoryFileSystem::Op;
  const std::string menu = kOtherMenu + kMenuEntry;
  const std::string list = kOtherModule + kModuleEntry;
  const std::string listFile = "/c/LORD/3RDPARTY.DAT";
  const struct {
    int err;
    std::string reason;
  } cases[] = {
      {ENOSPC, "No space left on device"},
      {EIO, "Input/output error"},
      {EACCES, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    SetupRun run;
    MemoryFileSystem& memory = run.p.memory();
    memory.PutFile("/c/LORD/3RDMENU.TXT", menu);
    memory.PutFile(listFile, list);
    memory.FailNext(Op::kRead, listFile, c.err);
    run.ctx.state.ModuleInstalled = true;
    UninstallModule(run.ctx);

    EXPECT_EQ(run.p.screen().RowText(21).substr(16, 37), "The File 3RDPARTY.DAT does not exist.");
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT"), menu);
    EXPECT_EQ(memory.GetFile(listFile), list);
    EXPECT_EQ(memory.FileNames("/c/LORD"),
              (std::vector<std::string>{"3RDMENU.TXT", "3RDPARTY.DAT", "CWRIGHT.LCK", "IGM"}))
        << "a temporary file was left";
    EXPECT_TRUE(run.ctx.state.ModuleInstalled);
    EXPECT_TRUE(run.ctx.state.LastActionFailed);
    EXPECT_EQ(run.ctx.state.FailureReports,
              std::vector<std::string>{"cwsetup: uninstall failed: C:\\LORD\\3RDPARTY.DAT "
                                       "(/c/LORD/3RDPARTY.DAT): " +
                                       c.reason});
  }
}

TEST_F(UninstallModuleTest, AFileWithALineTooLongToRewriteIsLeftAsItWas) {
  const std::string longLine(kSetupLineLimit + 1, 'x');
  const std::string menu = kOtherMenu + kMenuEntry;
  const std::string list = kOtherModule + longLine + "\r\n" + kModuleEntry;
  Put("/c/LORD/3RDMENU.TXT", menu);
  Put("/c/LORD/3RDPARTY.DAT", list);
  state.ModuleInstalled = true;
  UninstallModule(ctx);
  EXPECT_EQ(TextAt(21, 17, 43), "The File 3RDPARTY.DAT could not be written.");
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), menu);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), list);
  EXPECT_EQ(p.memory().FileNames("/c/LORD").size(), 4u);  // with the lock file
  EXPECT_TRUE(state.ModuleInstalled);
  ASSERT_EQ(state.FailureReports.size(), 1u);
  EXPECT_EQ(state.FailureReports[0],
            "cwsetup: uninstall failed: C:\\LORD\\3RDPARTY.DAT (/c/LORD/3RDPARTY.DAT): line 3 is "
            "longer than 65536 bytes, which the installer does not rewrite; the file is as it was");
}

TEST_F(InstallModuleTest, ARefusedInstallCountsAsAFailedAction) {
  InstallModule(ctx);
  EXPECT_TRUE(state.LastActionFailed);
  EXPECT_EQ(state.FailureReports, std::vector<std::string>{"cwsetup: install refused: the node "
                                                           "configuration was not saved in this "
                                                           "run"});
  SaveNodeConfig(ctx);
  InstallModule(ctx);
  EXPECT_FALSE(state.LastActionFailed);
}

}  // namespace
}  // namespace cw::test
