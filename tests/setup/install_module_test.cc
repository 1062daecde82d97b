/*
 * Checks how install and uninstall rewrite the host's two files, the menu and the module list, and
 * what is left when a step fails. An install needs a node configuration saved earlier in the same
 * run; it puts the module list in place first and the menu second, while an uninstall goes the
 * other way round. Each file is replaced by renaming a temporary file over it, and a failure on
 * the second file puts the first one back. The tests inject failures into the in-memory file
 * system and read the files, its log, the screen notice, the tones and the state's failure
 * reports.
 */
#include "setup/install_module.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "setup/save_node_config.h"
#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

const std::string kOtherMenu = "`2(`0A`2) `2Another place\r\n";
// An entry in the module list takes two lines, the command line and the name, whereas the menu
// gives a module one line and a separator.
const std::string kOtherModule = "C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n";

using InstallModuleTest = SetupTest;

// Neither host file exists at the start, so this also shows that an install creates them with
// nothing but the module's own entry.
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

// The renames the scripted file system saw, by the name each put in place, in order.
std::vector<std::string> Renamed(const MemoryFileSystem& memory) {
  std::vector<std::string> renamed;
  for (const std::string& entry : memory.log()) {
    // Searching backwards from position 0 is a prefix test. An entry such as "rename
    // /c/LORD/3RDMENU.TXT.$$$ -> /c/LORD/3RDMENU.TXT" yields the part after the arrow, whose four
    // characters are skipped.
    if (entry.rfind("rename ", 0) == 0) renamed.push_back(entry.substr(entry.find(" -> ") + 4));
  }
  return renamed;
}

// Install and uninstall each start from the same given files in a setup of their own; the
// uninstall does not work on what the install left.
TEST_F(InstallModuleTest, EachFileListsTheModuleOnceAfterAnInstallAndNotAtAllAfterAnUninstall) {
  const std::string menu = "/c/LORD/3RDMENU.TXT";
  const std::string list = "/c/LORD/3RDPARTY.DAT";
  const std::string emptied = kOtherMenu + "\r\n" + kMenuSeparator;  // what an uninstall leaves
  const std::string oldEntry = "D:\\OLD\\CWRIGHT1.EXE /CPD:\\OLD /N*\r\n`2Charm`0wright!\r\n";
  const struct {
    const char* name;
    std::string menu, list;
    // A menu line that already names the module is left as it stands, even without its separator,
    // as in "half an entry". A module-list entry with other paths or without its name line is
    // replaced by the whole entry in the same place.
    std::string installedMenu, installedList;
    // A file that already holds the right content is not replaced, so "installed" expects no
    // rename at all. Where both files change, the module list goes before the menu, so the menu
    // does not offer a module that the list lacks.
    std::vector<std::string> installRenames;  // the files an install puts in place, in order
    // An uninstall ends every line it writes with a carriage return and line feed, so the menu
    // "A\nB\n" becomes "A\r\nB\r\n". An install leaves the line feeds of existing lines alone.
    std::string uninstalledMenu, uninstalledList;
  } cases[] = {
      {"without the module",
       kOtherMenu,
       kOtherModule,
       kOtherMenu + kMenuEntry,
       kOtherModule + kModuleEntry,
       {list, menu},
       kOtherMenu,
       kOtherModule},
      {"installed",
       kOtherMenu + kMenuEntry,
       kOtherModule + kModuleEntry,
       kOtherMenu + kMenuEntry,
       kOtherModule + kModuleEntry,
       {},
       emptied,
       kOtherModule},
      {"installed from another module directory",
       kOtherMenu + kMenuEntry,
       kOtherModule + oldEntry + "Z\r\n",
       kOtherMenu + kMenuEntry,
       kOtherModule + kModuleEntry + "Z\r\n",
       {list},
       emptied,
       kOtherModule + "Z\r\n"},
      // The menu line goes back before the separator the uninstall left.
      {"uninstalled",
       emptied + "Z\r\n",
       kOtherModule,
       kOtherMenu + kMenuEntry + "Z\r\n",
       kOtherModule + kModuleEntry,
       {list, menu},
       emptied + "Z\r\n",
       kOtherModule},
      {"the menu line without the module list's",
       kOtherMenu + kMenuEntry,
       kOtherModule,
       kOtherMenu + kMenuEntry,
       kOtherModule + kModuleEntry,
       {list},
       emptied,
       kOtherModule},
      {"the module list's lines without the menu line",
       kOtherMenu,
       kOtherModule + kModuleEntry,
       kOtherMenu + kMenuEntry,
       kOtherModule + kModuleEntry,
       {menu},
       kOtherMenu,
       kOtherModule},
      // One copy stays where the first stood; the second goes with its separator.
      {"installed twice",
       kOtherMenu + kMenuEntry + kMenuEntry,
       kModuleEntry + kOtherModule + kModuleEntry,
       kOtherMenu + kMenuEntry,
       kModuleEntry + kOtherModule,
       {list, menu},
       emptied + "\r\n" + kMenuSeparator,
       kOtherModule},
      {"half an entry",
       kOtherMenu + "`2Charm`0wright\r\n",
       "C:\\X\\CWRIGHT1.EXE\r\n" + kOtherModule,
       kOtherMenu + "`2Charm`0wright\r\n",
       kModuleEntry + kOtherModule,
       {list},
       kOtherMenu + "\r\n",
       kOtherModule},
      // An empty line of the host's own is no emptied menu line, and a last line without its
      // end gets one before the module's lines.
      {"an empty line, no line end",
       "A\r\n\r\nB",
       "X",
       "A\r\n\r\nB\r\n" + kMenuEntry,
       "X\r\n" + kModuleEntry,
       {list, menu},
       "A\r\n\r\nB\r\n",
       "X\r\n"},
      // Lines ended by a line feed alone keep their ends; the module's entry is found in them.
      {"line feeds",
       "A\nB\n",
       "X\nC:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\n`2Charm`0wright!",
       "A\nB\n" + kMenuEntry,
       "X\nC:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\n`2Charm`0wright!",
       {menu},
       "A\r\nB\r\n",
       "X\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRun install;
    MemoryFileSystem& installed = install.p.memory();
    installed.PutFile(menu, c.menu);
    installed.PutFile(list, c.list);
    // The install is refused unless a configuration was saved in the same run, so the order of
    // these two calls matters.
    SaveNodeConfig(install.ctx);
    InstallModule(install.ctx);
    EXPECT_EQ(installed.GetFile(menu), c.installedMenu);
    EXPECT_EQ(installed.GetFile(list), c.installedList);
    // The node configuration's rename first.
    const std::vector<std::string> renamed = Renamed(installed);
    // Stops here on an empty list, because begin() + 1 below needs at least the one rename made by
    // the save.
    ASSERT_FALSE(renamed.empty());
    EXPECT_EQ(std::vector<std::string>(renamed.begin() + 1, renamed.end()), c.installRenames);
    EXPECT_TRUE(install.ctx.state.ModuleInstalled);
    EXPECT_FALSE(install.ctx.state.LastActionFailed);
    // The exact listing shows that no temporary file is left behind, while the lock file stays in
    // the host directory.
    EXPECT_EQ(installed.FileNames("/c/LORD"),
              (std::vector<std::string>{"3RDMENU.TXT", "3RDPARTY.DAT", "CWRIGHT.LCK", "IGM"}));

    SetupRun uninstall;
    MemoryFileSystem& uninstalled = uninstall.p.memory();
    uninstalled.PutFile(menu, c.menu);
    uninstalled.PutFile(list, c.list);
    // Set by hand because no host check has run; it also makes the change to false visible
    // afterwards.
    uninstall.ctx.state.ModuleInstalled = true;
    UninstallModule(uninstall.ctx);
    EXPECT_EQ(uninstalled.GetFile(menu), c.uninstalledMenu);
    EXPECT_EQ(uninstalled.GetFile(list), c.uninstalledList);
    // Unlike an install, an uninstall replaces both files even when neither names the module. The
    // menu goes first, so a module listed in both files is no longer offered by the time its entry
    // leaves the module list.
    EXPECT_EQ(Renamed(uninstalled), (std::vector<std::string>{menu, list}));
    EXPECT_FALSE(uninstall.ctx.state.ModuleInstalled);
    EXPECT_FALSE(uninstall.ctx.state.LastActionFailed);
  }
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
  // Enter on the directory left the highlight on item 4. Down reaches item 5, whose Enter saves
  // and moves on to item 6, where the last Enter installs.
  Keys({kDown, kEnter, kEnter});
  RunToEnd();
  // Directory and file name are joined without a separator, so C:\LORD\IGM and IGM1.DAT run
  // together into a file beside the IGM directory, not in it.
  EXPECT_TRUE(p.memory().HasFile("/c/LORD/IGMIGM1.DAT"));
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"),
            "C:\\LORD\\IGMCWRIGHT1.EXE /CPC:\\LORD\\IG /N*\r\n`2Charm`0wright!\r\n");
}

TEST_F(InstallModuleTest, BlanksAroundTheHostDirectoryDoNotMoveTheFiles) {
  SaveNodeConfig(ctx);
  // The blanks go straight into the item after the save, so they are still there when the install
  // starts.
  Item(state, 2).value = " C:\\LORD\\  ";
  InstallModule(ctx);
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kMenuEntry);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kModuleEntry);
}

TEST_F(InstallModuleTest, AnInstallThatCannotBeDoneWritesNothingAndShowsItsNotice) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. They return void, as
    // ASSERT_TRUE requires, and a failed assertion leaves just the lambda, not the test.
    void (*prepare)(SetupContext&);  // what the operator did before item 6
    int column;
    std::string notice;
    size_t tones;
    int firstHz;
    double toneSeconds;
    // The notice shown before a save leaves the cursor as it was; the two directory notices hide
    // it.
    bool cursorHidden;   // the cursor, shown before, is hidden by the notice
    std::string report;  // how the first line for standard error starts
  } cases[] = {
      {"before a save", [](SetupContext&) {}, 26, "Config file not Installed.", 34, 37,
       0.25 * kTick, false, "cwsetup: install refused: the node configuration was not saved"},
      {"the module directory saved empty",
       [](SetupContext& setup) {
         Item(setup.state, 3).value = "";
         SaveNodeConfig(setup);
         // Makes sure that an empty directory counts as saved. Otherwise the install would be
         // refused for the missing save, and this case would repeat the first one.
         ASSERT_TRUE(setup.state.ConfigSaved);
       },
       17, "The IGM main directory was saved empty.", 501, 800, 0.002 * kTick, true,
       "cwsetup: install refused: the IGM main directory was saved empty"},
      {"a missing host directory",
       [](SetupContext& setup) {
         // Written straight into the state, past the host check that would have reset the form.
         // The save still works, since it writes into the module directory, not the host
         // directory.
         Item(setup.state, 2).value = "C:\\NONE\\";
         SaveNodeConfig(setup);
       },
       17, "The Directory C:\\NONE\\ does not exist.", 501, 800, 0.002 * kTick, true,
       "cwsetup: cannot install \"C:\\NONE\\3RD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRun run;
    c.prepare(run.ctx);
    const MemoryFileSystem& memory = run.p.memory();
    // Taken after the preparation, so files made by a save count as present. The same listing
    // afterwards shows that a refused or failed install adds nothing here, not even the lock file.
    const std::vector<std::string> host = memory.FileNames("/c/LORD");
    // Shown on purpose, so that a notice which hides the cursor can be told from one that leaves
    // it alone.
    run.p.screen().SetCursorVisible(true);
    InstallModule(run.ctx);
    const Screen& screen = run.p.screen();
    EXPECT_EQ(screen.RowText(21).substr(static_cast<size_t>(c.column - 1), c.notice.size()),
              c.notice);
    EXPECT_EQ(screen.At(21, c.column).fg, 12);
    ASSERT_EQ(run.p.tones().size(), c.tones);
    EXPECT_EQ(run.p.tones().front().hz, c.firstHz);
    EXPECT_DOUBLE_EQ(run.p.tones().front().seconds, c.toneSeconds);
    EXPECT_EQ(screen.CursorVisible(), !c.cursorHidden);
    // The missing directory C:\NONE must not be created by the attempt, so LORD stays the sole
    // entry on the drive.
    EXPECT_EQ(memory.FileNames("/c"), std::vector<std::string>{"LORD"});
    EXPECT_EQ(memory.FileNames("/c/LORD"), host);
    EXPECT_FALSE(memory.HasFile("/c/LORD/3RDMENU.TXT"));
    EXPECT_FALSE(memory.HasFile("/c/LORD/3RDPARTY.DAT"));
    EXPECT_FALSE(run.ctx.state.ModuleInstalled);
    EXPECT_TRUE(run.ctx.state.LastActionFailed);
    ASSERT_EQ(run.ctx.state.FailureReports.size(), 1u);
    // A prefix test. For the missing directory the expected text stops at 3RD, which both host
    // file names share, so the case does not depend on which file fails first.
    EXPECT_EQ(run.ctx.state.FailureReports[0].rfind(c.report, 0), 0u)
        << run.ctx.state.FailureReports[0];
  }
}

TEST_F(InstallModuleTest, AFailurePartWayLeavesBothHostFilesAsTheyWere) {
  // Each step of the two replacements in turn: the menu and the module list always agree. The
  // module list is put in place first, and put back when the menu cannot follow.
  const struct {
    const char* step;
    MemoryFileSystem::Op op;
    // For a rename this is the name being put in place; for the steps that prepare a file it is
    // the temporary name ending in .$$$, and for the directory flush the directory itself.
    std::string path;
    int err;
  } cases[] = {
      {"menu temporary", MemoryFileSystem::Op::kCreate, "/c/LORD/3RDMENU.TXT.$$$", EACCES},
      {"module list written", MemoryFileSystem::Op::kWrite, "/c/LORD/3RDPARTY.DAT.$$$", ENOSPC},
      {"module list flushed", MemoryFileSystem::Op::kSync, "/c/LORD/3RDPARTY.DAT.$$$", EIO},
      {"module list permissions", MemoryFileSystem::Op::kChmod, "/c/LORD/3RDPARTY.DAT.$$$", EIO},
      {"module list renamed", MemoryFileSystem::Op::kRename, "/c/LORD/3RDPARTY.DAT", EIO},
      {"directory flushed after the module list's rename", MemoryFileSystem::Op::kDirectorySync,
       "/c/LORD", EIO},
      {"menu flushed", MemoryFileSystem::Op::kSync, "/c/LORD/3RDMENU.TXT.$$$", EIO},
      {"menu renamed", MemoryFileSystem::Op::kRename, "/c/LORD/3RDMENU.TXT", EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    SetupRun run;
    MemoryFileSystem& memory = run.p.memory();
    memory.PutFile("/c/LORD/3RDMENU.TXT", kOtherMenu);
    memory.PutFile("/c/LORD/3RDPARTY.DAT", kOtherModule);
    memory.PutFile("/c/LORD/CWRIGHT.LCK", "");  // made by an earlier program
    SaveNodeConfig(run.ctx);
    // Armed after the save, so the failing step belongs to the install and the single report
    // expected below is the install's own.
    memory.FailNext(c.op, c.path, c.err);
    InstallModule(run.ctx);
    // The screen shows the same notice whichever step failed; which file was involved is told in
    // the failure report.
    EXPECT_EQ(run.p.screen().RowText(21).substr(16, 38),
              "The Directory C:\\LORD\\ does not exist.");
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT"), kOtherMenu);
    // When the menu's rename fails, the new module list is already in place, so finding the old
    // content here means that it was put back. In the earlier cases the original was not yet
    // replaced.
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDPARTY.DAT"), kOtherModule);
    EXPECT_EQ(memory.FileNames("/c/LORD"),
              (std::vector<std::string>{"3RDMENU.TXT", "3RDPARTY.DAT", "CWRIGHT.LCK", "IGM"}));
    EXPECT_FALSE(run.ctx.state.ModuleInstalled);
    // Putting the files back does not turn the attempt into a success: the action still counts as
    // failed and leaves its one report.
    EXPECT_TRUE(run.ctx.state.LastActionFailed);
    ASSERT_EQ(run.ctx.state.FailureReports.size(), 1u);
    EXPECT_EQ(run.ctx.state.FailureReports[0].rfind("cwsetup: cannot install \"C:\\LORD\\3RD", 0),
              0u)
        << run.ctx.state.FailureReports[0];
  }
}

TEST_F(InstallModuleTest, AFailedPutBackIsToldAndItem6FollowsTheMenu) {
  Put("/c/LORD/3RDMENU.TXT", kOtherMenu);
  Put("/c/LORD/3RDPARTY.DAT", kOtherModule);
  SaveNodeConfig(ctx);
  // The menu's rename fails, and so does the rename that would put the module list back.
  p.memory().FailNext(MemoryFileSystem::Op::kRename, "/c/LORD/3RDMENU.TXT", EIO);
  // The module list is renamed twice: once to its new content, which must succeed, and once to put
  // the old content back. Arming the second failure only when the menu's rename comes up lets the
  // first one through; armed at the start, it would hit the wrong rename.
  p.memory().OnNext(MemoryFileSystem::Op::kRename, "/c/LORD/3RDMENU.TXT", [&] {
    p.memory().FailNext(MemoryFileSystem::Op::kRename, "/c/LORD/3RDPARTY.DAT", EIO);
  });
  InstallModule(ctx);
  // The host can start the module but does not offer it; item 6 offers the install that
  // finishes the job.
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry);
  EXPECT_FALSE(state.ModuleInstalled);
  // One failed install makes one report, so the failed put-back is told inside it and not as an
  // entry of its own.
  ASSERT_EQ(state.FailureReports.size(), 1u);
  EXPECT_NE(state.FailureReports[0].find("3RDPARTY.DAT could not be put back as it was"),
            std::string::npos)
      << state.FailureReports[0];
  // Both injected failures are used up. The module list already has its entry and gains no second
  // one, so this run just has to add the menu's.
  InstallModule(ctx);
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + kMenuEntry);
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry);
  EXPECT_TRUE(state.ModuleInstalled);
}

// The tests here either reach the uninstall through the form with the helper below or set
// ModuleInstalled themselves and call UninstallModule directly.
class UninstallModuleTest : public SetupTest {
 protected:
  // The host check finds the module, then Enter on item 6 uninstalls.
  void CheckThenUninstall() {
    // Down reaches item 2, and two Enters open and accept it, which runs the check. The last Enter
    // reaches item 6 only if the menu names the module; without a finding the highlight would
    // stand on item 3 and the key would open that field.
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
    // A menu line that names the module is emptied but keeps its place, so the menu has as many
    // lines as before. Lines of the module list are dropped whole: X, the two lines of the entry
    // and Y leave X and Y.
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
    // A notice would have sounded tones, so an empty list shows that the uninstall ended without
    // one.
    EXPECT_TRUE(platform.tones().empty());
  }
}

TEST_F(UninstallModuleTest, FilesWithoutTheModuleKeepTheirLines) {
  // The bare word is enough for the check to find the module and move to item 6. The uninstall
  // then empties this line, although the module list has no entry to drop.
  Put("/c/LORD/3RDMENU.TXT", kOtherMenu + "wright\r\n");  // the check finds a marker
  Put("/c/LORD/3RDPARTY.DAT", kOtherModule);
  CheckThenUninstall();
  EXPECT_EQ(File("/c/LORD/3RDMENU.TXT"), kOtherMenu + "\r\n");
  EXPECT_EQ(File("/c/LORD/3RDPARTY.DAT"), kOtherModule);

  // Once more on files that hold no marker at all: rewritten with the same lines.
  state.ModuleInstalled = true;
  // The empty line left by the first uninstall is carried over as it is, so repeating the
  // uninstall adds no further lines.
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
    // Names the file whose rename is to fail; empty means that no failure is injected and the row
    // is about a missing file.
    std::string failRename;
    std::string notice;
    std::string menuAfter, listAfter;
    // Item 6 follows the menu, so the flag turns false in just the second row, where the menu line
    // was really emptied. In the other rows the menu was missing, not replaced, or put back.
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
    // One rename of one path fails. In the last row the menu has been replaced by then, and the
    // rename that puts it back has another target and succeeds.
    if (!c.failRename.empty()) memory.FailNext(MemoryFileSystem::Op::kRename, c.failRename, EACCES);
    SetupContext& context = run.ctx;
    context.state.ModuleInstalled = true;
    platform.screen().SetCursorVisible(true);
    UninstallModule(context);

    EXPECT_EQ(platform.screen().RowText(21).substr(16, c.notice.size()), c.notice);
    EXPECT_EQ(platform.screen().At(21, 17).fg, 12);
    EXPECT_FALSE(platform.screen().CursorVisible());
    EXPECT_EQ(platform.tones().size(), 501u);
    // A missing file reads as an empty string here, which is what the rows without a menu or
    // module list expect.
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT").value_or(""), c.menuAfter) << c.notice;
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDPARTY.DAT").value_or(""), c.listAfter) << c.notice;
    EXPECT_EQ(context.state.ModuleInstalled, c.installedAfter) << c.notice;
    EXPECT_TRUE(context.state.LastActionFailed);
    ASSERT_EQ(context.state.FailureReports.size(), 1u);
    EXPECT_EQ(context.state.FailureReports[0].rfind("cwsetup: cannot uninstall \"C:\\LORD\\3RD", 0),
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
    // The report gives the cause twice: as a numbered error that the errno is mapped to, such as
    // 70 for EACCES, and as the system's own text for that errno.
    std::string reason;
  } cases[] = {
      {ENOSPC, "Disk full (error 61): No space left on device"},
      {EIO, "Path/File access error (error 75): Input/output error"},
      {EACCES, "Permission denied (error 70): Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    SetupRun run;
    MemoryFileSystem& memory = run.p.memory();
    memory.PutFile("/c/LORD/3RDMENU.TXT", menu);
    memory.PutFile(listFile, list);
    // The file is there and its reading fails, which must not be taken for a missing module list,
    // where the menu alone would still be changed.
    memory.FailNext(Op::kRead, listFile, c.err);
    run.ctx.state.ModuleInstalled = true;
    UninstallModule(run.ctx);

    // The notice is the one a missing file shows as well, so the report checked below is what
    // tells the two apart.
    EXPECT_EQ(run.p.screen().RowText(21).substr(16, 37), "The File 3RDPARTY.DAT does not exist.");
    // An unchanged menu means that the module list has to be opened before the new menu is put in
    // place.
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT"), menu);
    EXPECT_EQ(memory.GetFile(listFile), list);
    EXPECT_EQ(memory.FileNames("/c/LORD"),
              (std::vector<std::string>{"3RDMENU.TXT", "3RDPARTY.DAT", "CWRIGHT.LCK", "IGM"}))
        << "a temporary file was left";
    // The menu still lists the module, so item 6 has to go on offering the uninstall.
    EXPECT_TRUE(run.ctx.state.ModuleInstalled);
    EXPECT_TRUE(run.ctx.state.LastActionFailed);
    EXPECT_EQ(run.ctx.state.FailureReports,
              std::vector<std::string>{"cwsetup: cannot uninstall \"C:\\LORD\\3RDPARTY.DAT\" "
                                       "(/c/LORD/3RDPARTY.DAT): " +
                                       c.reason});
  }
}

TEST_F(UninstallModuleTest, AFileTooLongToRewriteIsLeftAsItWas) {
  // An install holds a whole file, an uninstall a whole line.
  const std::string tooLarge = kOtherMenu + std::string(kSetupFileLimit, 'x') + "\r\n";
  const std::string longLine = kOtherModule + std::string(kSetupLineLimit + 1, 'x') + "\r\n";
  const struct {
    bool install;
    std::string menu, list;
    std::string notice, report;
  } cases[] = {
      {true, tooLarge, kOtherModule, "The Directory C:\\LORD\\ does not exist.",
       "cwsetup: cannot install \"C:\\LORD\\3RDMENU.TXT\" (/c/LORD/3RDMENU.TXT): Path/File access "
       "error (error 75): the file is longer than 1048576 bytes, which the installer does not "
       "rewrite; the file is as it was"},
      {false, kOtherMenu + kMenuEntry, longLine + kModuleEntry,
       "The File 3RDPARTY.DAT could not be written.",
       "cwsetup: cannot uninstall \"C:\\LORD\\3RDPARTY.DAT\" (/c/LORD/3RDPARTY.DAT): Path/File "
       "access error (error 75): line 3 is longer than 65536 bytes, which the installer does not "
       "rewrite; the file is as it was"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    SetupRun run;
    MemoryFileSystem& memory = run.p.memory();
    memory.PutFile("/c/LORD/3RDMENU.TXT", c.menu);
    memory.PutFile("/c/LORD/3RDPARTY.DAT", c.list);
    if (c.install) {
      SaveNodeConfig(run.ctx);
      InstallModule(run.ctx);
    } else {
      run.ctx.state.ModuleInstalled = true;
      UninstallModule(run.ctx);
    }
    EXPECT_EQ(run.p.screen().RowText(21).substr(16, c.notice.size()), c.notice);
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDMENU.TXT"), c.menu);
    EXPECT_EQ(memory.GetFile("/c/LORD/3RDPARTY.DAT"), c.list);
    EXPECT_EQ(memory.FileNames("/c/LORD").size(), 4u);  // with the IGM directory and the lock file
    // Item 6 follows the menu, which lists the module only in the uninstall's case.
    EXPECT_EQ(run.ctx.state.ModuleInstalled, !c.install);
    EXPECT_EQ(run.ctx.state.FailureReports, std::vector<std::string>{c.report});
  }
}

TEST_F(InstallModuleTest, ARefusedInstallCountsAsAFailedAction) {
  InstallModule(ctx);
  EXPECT_TRUE(state.LastActionFailed);
  EXPECT_EQ(state.FailureReports, std::vector<std::string>{"cwsetup: install refused: the node "
                                                           "configuration was not saved in this "
                                                           "run"});
  // The flag speaks of the latest action: after the refusal, a save and an install that both
  // succeed clear it again.
  SaveNodeConfig(ctx);
  InstallModule(ctx);
  EXPECT_FALSE(state.LastActionFailed);
}

}  // namespace
}  // namespace cw::test
