/*
 * Checks how a save turns the form's first four values into a node's configuration file, and what
 * the form shows and remembers when a save succeeds or fails. Some tests queue keys and run the
 * whole form, while others set the state and call SaveNodeConfig directly. Either way, results are
 * read back from the in-memory files, the screen, the recorded tones and the SetupState that
 * install later depends on. GoogleTest builds a new fixture for each test, so state carries over
 * only between saves within one test.
 */
#include "setup/save_node_config.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "door/hostdata/node_config.h"
#include "platform/basic_text.h"
#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

using SaveNodeConfigTest = SetupTest;

// Items 1-4 take these values, then item 5 saves.
void SaveFrom(SetupRun& run, const std::string& node, const std::string& host,
              const std::string& module, const std::string& irq) {
  // Items count from 1 and this array from 0, hence the n - 1 below; the order here must match the
  // form's item order.
  const std::string* values[] = {&node, &host, &module, &irq};
  for (int n = 1; n <= 4; ++n) Item(run.ctx.state, n).value = *values[n - 1];
  SaveNodeConfig(run.ctx);
}

TEST_F(SaveNodeConfigTest, TheDefaultFormSavesIgm1AndHighlightsItem6) {
  Down(4);
  Keys({kEnter});
  RunUntilWaiting();
  EXPECT_EQ(File("/c/LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_TRUE(state.ConfigSaved);
  EXPECT_EQ(state.CurrentItem, 6);
  EXPECT_EQ(At(14, 12).fg, 10);
  EXPECT_TRUE(p.tones().empty());
  EXPECT_FALSE(p.screen().CursorVisible());
}

TEST_F(SaveNodeConfigTest, TheFileIsNamedAndFilledFromTheTrimmedValues) {
  const struct {
    std::string node, host, module, irq;
    std::string path, content;
  } cases[] = {
      {"1", "C:\\LORD\\", "  C:\\LORD\\IGM\\  ", "0", "/c/LORD/IGM/IGM1.DAT",
       "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n"},
      {"", "C:\\LORD\\", "C:\\LORD\\IGM\\", "0", "/c/LORD/IGM/IGM.DAT",
       "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n"},
      {" 12", " C:\\BBS\\ ", "C:\\LORD\\IGM\\", " H1 ", "/c/LORD/IGM/IGM12.DAT",
       "C:\\BBS\\\r\nC:\\LORD\\IGM\\\r\nH1\r\n"},
      {"01", "C:\\LORD\\", "C:\\LORD\\IGM\\", "", "/c/LORD/IGM/IGM01.DAT",
       "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n\r\n"},
      // Without its backslash the directory runs into the file name.
      {"1", "C:\\LORD\\", "C:\\LORD\\IGM", "0", "/c/LORD/IGMIGM1.DAT",
       "C:\\LORD\\\r\nC:\\LORD\\IGM\r\n0\r\n"},
  };
  // Each case gets its own SetupRun, so neither a file nor a saved state from an earlier row can
  // satisfy a later one. The node number is handled as text: " 12" is trimmed to give IGM12.DAT,
  // "01" keeps its zero, and an empty node gives IGM.DAT.
  for (const auto& c : cases) {
    SetupRun run;
    SaveFrom(run, c.node, c.host, c.module, c.irq);
    SetupContext& context = run.ctx;
    EXPECT_EQ(run.p.memory().GetFile(c.path), c.content) << c.path;
    EXPECT_TRUE(context.state.ConfigSaved);
    EXPECT_EQ(context.state.Saved.moduleDir, Trim(c.module));
    // The form keeps its values as typed.
    EXPECT_EQ(Item(context.state, 3).value, c.module);
    EXPECT_EQ(context.state.CurrentItem, 6);
  }
}

TEST_F(SaveNodeConfigTest, SavingTwiceKeepsTheSecondValues) {
  p.memory().SetDrive('D', "/d");
  Put("/d/3RDMENU.TXT", "");
  Down(4);
  Keys({kEnter});                                        // the first save highlights item 6
  // Down from item 6 wraps to item 1, so two presses reach item 2. The typed text replaces the old
  // value instead of extending it.
  Keys({kDown, kDown, kEnter, "D", ":", "\\", kEnter});  // item 2 becomes D:\, then item 3
  Keys({kDown, kEnter, "7", kEnter, kEnter});            // item 4 becomes 7, then item 5 saves
  RunUntilWaiting();
  EXPECT_EQ(File("/c/LORD/IGM/IGM1.DAT"), "D:\\\r\nC:\\LORD\\IGM\\\r\n7\r\n");
  EXPECT_EQ(state.Saved.hostDir, "D:\\");
  EXPECT_EQ(state.CurrentItem, 6);
}

TEST_F(SaveNodeConfigTest, TheFileIsReplacedThroughATemporaryFile) {
  Put("/c/LORD/IGM/IGM1.DAT", "C:\\OLD\\\r\nC:\\OLD\\IGM\\\r\n0\r\n");
  // The failure is used up by one write, so the second save below succeeds without any reset.
  p.memory().FailNext(MemoryFileSystem::Op::kWrite, "", ENOSPC);
  SaveNodeConfig(ctx);
  // A full disk leaves the old file whole, and the save is reported.
  EXPECT_EQ(File("/c/LORD/IGM/IGM1.DAT"), "C:\\OLD\\\r\nC:\\OLD\\IGM\\\r\n0\r\n");
  EXPECT_FALSE(state.ConfigSaved);
  EXPECT_EQ(TextAt(21, 17, 42), "The Directory C:\\LORD\\IGM\\ does not exist.");

  SaveNodeConfig(ctx);
  EXPECT_EQ(File("/c/LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/IGM/IGM1.DAT.$$$"));
  // The final content would look the same after a direct overwrite, so the log is searched for a
  // write to the temporary name.
  const auto& log = p.memory().log();
  EXPECT_NE(std::find(log.begin(), log.end(), "write /c/LORD/IGM/IGM1.DAT.$$$"), log.end());
}

TEST_F(SaveNodeConfigTest, AMissingModuleDirectoryShowsTheNoticeAndKeepsTheEarlierSave) {
  SaveNodeConfig(ctx);
  ASSERT_TRUE(state.ConfigSaved);
  Item(state, 3).value = " C:\\NONE\\ ";
  // The first save already moved the highlight to 6; putting it back to 5 lets the check below
  // show that a failed save moves it too.
  state.CurrentItem = 5;
  SaveNodeConfig(ctx);

  EXPECT_EQ(TextAt(21, 17, 38), "The Directory C:\\NONE\\ does not exist.");
  EXPECT_EQ(At(21, 17).fg, 12);
  // 501 tones fit a rise from 800 to 1300 Hz in steps of 1, both ends counted (1300 - 800 + 1).
  EXPECT_EQ(p.tones().size(), 501u);
  EXPECT_EQ(p.tones().front().hz, 800);
  EXPECT_EQ(p.sleeps(), std::vector<double>{2});
  EXPECT_FALSE(p.memory().HasFile("/c/NONE/IGM1.DAT"));
  EXPECT_EQ(File("/c/LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_TRUE(state.ConfigSaved);
  // Install goes on registering the directory whose configuration was written.
  EXPECT_EQ(state.Saved.moduleDir, "C:\\LORD\\IGM\\");
  EXPECT_EQ(state.CurrentItem, 6);
  EXPECT_FALSE(p.screen().CursorVisible());
}

TEST_F(SaveNodeConfigTest, AFailedSaveLeavesInstallRefused) {
  Item(state, 3).value = "C:\\NONE\\";
  SaveAndActOnItem6();
  RunUntilWaiting();
  const auto& tones = p.tones();
  // This must be an ASSERT, since the fixed indexes below would run past a shorter list. The first
  // 501 tones belong to the failed save and the other 34 to the refused install, 37 to 70 Hz.
  ASSERT_EQ(tones.size(), 501u + 34u);
  EXPECT_EQ(tones[500].hz, 1300);
  EXPECT_EQ(tones[501].hz, 37);
  EXPECT_EQ(tones.back().hz, 70);
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDMENU.TXT"));
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/3RDPARTY.DAT"));
  EXPECT_EQ(state.CurrentItem, 1);
}

TEST_F(SaveNodeConfigTest, TheDoorReadsWhatTheInstallerWrote) {
  const struct {
    std::string host, module;
    std::string hostDir, moduleDir;
  } cases[] = {
      {"C:\\LORD\\", "C:\\LORD\\IGM\\", "C:\\LORD\\", "C:\\LORD\\IGM\\"},
      {"  C:\\BBS\\LORD\\ ", " C:\\LORD\\IGM\\", "C:\\BBS\\LORD\\", "C:\\LORD\\IGM\\"},
      {"C:\\LORD", "C:\\LORD\\IGM\\", "C:\\LORD\\", "C:\\LORD\\IGM\\"},
  };
  for (const auto& c : cases) {
    SetupRun run;
    SaveFrom(run, "1", c.host, c.module, "0");
    NodeConfig config;
    // The path can be fixed because every row uses node 1 and a module directory that trims to the
    // same text. In the third row the reader supplies the closing backslash that the host
    // directory was saved without.
    ReadNodeConfig(run.p.files(), config, "C:\\LORD\\IGM\\IGM1.DAT");
    EXPECT_EQ(Trim(config.hostDir), c.hostDir);
    EXPECT_EQ(Trim(config.moduleDir), c.moduleDir);
    // The field comes back 31 characters wide whatever the path's length, which is why the
    // comparisons above trim it.
    EXPECT_EQ(config.hostDir.size(), 31u);
  }
}

TEST_F(SaveNodeConfigTest, AFailedSaveLeavesItsTrueCauseForStandardErrorAndTheLastSaveCounts) {
  // The default file needs 27 characters (10 + 14 + 3 with line ends), so it cannot fit.
  p.memory().SetCapacity(10);  // the disk fills while the temporary file is written
  SaveNodeConfig(ctx);
  EXPECT_EQ(TextAt(21, 17, 42), "The Directory C:\\LORD\\IGM\\ does not exist.");
  EXPECT_TRUE(state.LastActionFailed);
  EXPECT_EQ(state.FailureReports,
            std::vector<std::string>{"cwsetup: cannot save \"C:\\LORD\\IGM\\IGM1.DAT.$$$\" "
                                     "(/c/LORD/IGM/IGM1.DAT.$$$): Disk full (error 61): No space "
                                     "left on device"});
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/IGM/IGM1.DAT"));
  EXPECT_FALSE(p.memory().HasFile("/c/LORD/IGM/IGM1.DAT.$$$"));

  p.memory().SetCapacity(std::nullopt);
  SaveNodeConfig(ctx);
  // The flag describes the latest save alone, whereas the reports accumulate.
  EXPECT_FALSE(state.LastActionFailed);
  EXPECT_EQ(state.FailureReports.size(), 1u);  // the earlier failure is still told
}

}  // namespace
}  // namespace cw::test
