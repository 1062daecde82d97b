/*
 * Checks setup as it runs from options instead of the form. The parser turns an argument list into
 * optional item values and an ordered list of actions, or throws a usage error; the runner then
 * carries the actions out on an in-memory host tree, collects the lines meant for standard error
 * and returns a status. One test plays the same work through the form and compares the files both
 * leave, so the form is the reference there. The rest compare with literal messages, statuses and
 * file contents.
 */
#include "setup/command_line.h"

#include <gtest/gtest.h>

#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

const std::string kConfig = "/c/LORD/IGM/IGM1.DAT";
const std::string kMenu = "/c/LORD/3RDMENU.TXT";
const std::string kList = "/c/LORD/3RDPARTY.DAT";

// Item values sit at the form's item number less one, so --node, item 1, lands in items[0]. A
// value may follow its option as the next argument or after an equals sign, and both spellings
// appear here.
TEST(SetupCommandLine, OptionsAreTakenApartIntoItemsAndActionsInOrder) {
  const SetupCommand command =
      ParseSetupCommand({"--node", "12", "--host=C:\\BBS\\LORD\\", "--module", " C:\\IGM\\ ",
                         "--irq", "h5", "--uninstall", "--save", "--install", "--save"});
  EXPECT_EQ(command.items[0], "12");
  EXPECT_EQ(command.items[1], "C:\\BBS\\LORD\\");
  EXPECT_EQ(command.items[2], " C:\\IGM\\ ");  // the field takes spaces; a save trims them
  EXPECT_EQ(command.items[3], "h5");
  // The repeated save must survive: actions run in the order given, and an install depends on a
  // save made earlier in the same run.
  EXPECT_EQ(command.actions, (std::vector<SetupAction>{SetupAction::kUninstall, SetupAction::kSave,
                                                       SetupAction::kInstall, SetupAction::kSave}));
  // An emptied field is one the form can leave too.
  EXPECT_EQ(ParseSetupCommand({"--node=", "--save"}).items[0], "");
  // An option that was left out stays unset, which differs from the empty string that --node=
  // gives.
  EXPECT_FALSE(ParseSetupCommand({"--save"}).items[1].has_value());
}

TEST(SetupCommandLine, WhatTheFormWouldRefuseIsAUsageErrorThatSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    // Compared whole, so quoting and wording count. A control byte in a value comes out as
    // printable text: the escape byte reads \x1b both in the quoted value and as the refused
    // character. An option after an action is reported for its position before a missing value is
    // looked at, as --save --host shows.
    std::string message;
  } cases[] = {
      {{"--node", "123", "--save"}, "--node '123': it takes at most 2 characters, not 3"},
      {{"--node", "1a", "--save"},
       "--node '1a': the character 'a' is not taken (it takes digits, and spaces)"},
      {{"--host", "c:\\lord\\", "--save"},
       "--host 'c:\\lord\\': the character 'c' is not taken (it takes capitals A-Z, digits, : "
       "and \\, and spaces)"},
      {{"--module", "C:\\LORD\\IGM2\\", "--save"},
       "--module 'C:\\LORD\\IGM2\\': the character '2' is not taken (it takes capitals A-Z, : "
       "and \\ (no digits), and spaces)"},
      {{"--module", "C:\\LORD\\IGM\\MODULES\\IGM\\", "--save"},
       "--module 'C:\\LORD\\IGM\\MODULES\\IGM\\': it takes at most 20 characters, not 24"},
      {{"--irq", "0x5", "--save"},
       "--irq '0x5': the character 'x' is not taken (it takes digits, H and h, and spaces)"},
      {{"--host", "C:\\\x1b[2J\\", "--save"},
       "--host 'C:\\\\x1b[2J\\': the character '\\x1b' is not taken (it takes capitals A-Z, "
       "digits, : and \\, and spaces)"},
      {{"--save", "--node", "2"}, "--node comes after an action: give the items first"},
      {{"--node", "1", "--node", "2", "--save"}, "--node is given twice"},
      {{"--save", "--host"}, "--host comes after an action: give the items first"},
      {{"--host"}, "--host needs a value"},
      {{"--save=yes"}, "--save takes no value"},
      {{"--node", "2"}, "no action given: --save, --install or --uninstall"},
      {{"--bogus", "--save"}, "unknown option '--bogus'"},
      {{"/N1"}, "unknown option '/N1'"},
      {{"--help", "--save"}, "unknown option '--help'"},
  };
  for (const Case& c : cases) {
    try {
      ParseSetupCommand(c.args);
      // Reached when the parser accepts the arguments; an exception of another type is not caught
      // here and fails the test through the framework.
      ADD_FAILURE() << c.message << ": taken";
    } catch (const SetupUsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// What a run without the form leaves, against what the form leaves for the same items and
// actions: the same procedures, so the same files.
struct Equivalent {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> formKeys;  // the same through the form, Esc after them
};

TEST(SetupCommandLine, WritesWhatTheFormWritesForTheSameItemsAndActions) {
  const Equivalent cases[] = {
      {"save and install with the defaults",
       {"--save", "--install"},
       {kDown, kDown, kDown, kDown, kEnter, kEnter}},
      {"another node and module directory",
       {"--node", "7", "--module", "C:\\LORD\\", "--save", "--install"},
       {kEnter, "7", kEnter, kDown, kEnter, "C", ":", "\\", "L", "O", "R", "D", "\\", kEnter, kDown,
        kEnter, kEnter}},
      {"the host check finds the module, then uninstall",
       {"--host", "C:\\LORD\\", "--uninstall"},
       {kDown, kEnter, kEnter, kEnter}},
  };
  for (const Equivalent& c : cases) {
    SCOPED_TRACE(c.what);
    SetupRun byForm, byOptions;
    // Both trees start with the module already listed, which lets the host check in the last case
    // find it and gives the uninstall something to remove.
    for (SetupRun* run : {&byForm, &byOptions}) {
      run->p.memory().PutFile(kMenu, "`2(`0A`2) `2Another place\r\n" + kMenuEntry);
      run->p.memory().PutFile(kList, kModuleEntry);
    }
    byForm.Queue(c.formKeys);
    byForm.Queue({kEsc});
    RunSetupForm(byForm.ctx);
    std::vector<std::string> errors;
    EXPECT_EQ(RunSetupCommand(byOptions.ctx, ParseSetupCommand(c.args), errors), kSetupDone);
    EXPECT_EQ(errors, std::vector<std::string>{});
    for (const std::string& file : {kConfig, std::string("/c/LORD/IGM7.DAT"), kMenu, kList}) {
      EXPECT_EQ(byOptions.p.memory().GetFile(file), byForm.p.memory().GetFile(file)) << file;
    }
    EXPECT_TRUE(byOptions.p.tones().empty());
    EXPECT_TRUE(byOptions.p.sleeps().empty());
  }
}

// A run without the form on a fresh host tree (drive C at /c, C:\LORD\IGM\ there).
struct CommandRun {
  // Parses and runs at once, so the arguments must be valid: a usage error would leave the
  // constructor as an exception. The body runs after the member initialisers and replaces the
  // starting status.
  explicit CommandRun(const std::vector<std::string>& args) {
    status = RunSetupCommand(run.ctx, ParseSetupCommand(args), errors);
  }
  SetupRun run;
  std::vector<std::string> errors;
  int status = -1;
};

TEST(SetupCommandLine, EachNoticeIsALineFollowedByItsTrueCauseWithoutTonesOrPauses) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // A failed last action decides the status; a failure before a last action that succeeded gives
    // kSetupOtherFailure, as --install --save shows.
    int status;
    std::vector<std::string> errors;
  } cases[] = {
      {"install before a save",
       {"--install"},
       kSetupLastActionFailed,
       {"cwsetup: Config file not Installed.",
        "cwsetup: install refused: the node configuration was not saved in this run"}},
      {"a save into a missing directory, and the install it leaves refused",
       {"--module", "C:\\NONE\\", "--save", "--install"},
       kSetupLastActionFailed,
       {"cwsetup: The Directory C:\\NONE\\ does not exist.",
        "cwsetup: cannot save \"C:\\NONE\\IGM1.DAT\" (/c/NONE): Path not found (error 76): No "
        "such file or directory",
        "cwsetup: Config file not Installed.",
        "cwsetup: install refused: the node configuration was not saved in this run"}},
      {"an earlier action failed, the last was done",
       {"--install", "--save"},
       kSetupOtherFailure,
       {"cwsetup: Config file not Installed.",
        "cwsetup: install refused: the node configuration was not saved in this run"}},
      {"uninstall without a menu file",
       {"--uninstall"},
       kSetupLastActionFailed,
       {"cwsetup: The File 3RDMENU.TXT does not exist.",
        "cwsetup: cannot uninstall \"C:\\LORD\\3RDMENU.TXT\" (/c/LORD/3RDMENU.TXT): File not "
        "found (error 53): No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRun command(c.args);
    EXPECT_EQ(command.status, c.status);
    EXPECT_EQ(command.errors, c.errors);
    EXPECT_TRUE(command.run.p.tones().empty());
    EXPECT_TRUE(command.run.p.sleeps().empty());
    EXPECT_FALSE(command.run.p.memory().HasFile(kMenu));
  }
}

TEST(SetupCommandLine, AHostDirectoryWithoutAMenuEndsTheRunBeforeAnyAction) {
  // The form would start over from its defaults; without it nothing is done at all.
  CommandRun command(
      {"--host", "C:\\LORD\\", "--module", "C:\\LORD\\IGM\\", "--save", "--install"});
  // Giving --host is what triggers the menu check, even with the default directory as its value.
  // No action had started, hence kSetupOtherFailure rather than the status for a failed last
  // action.
  EXPECT_EQ(command.status, kSetupOtherFailure);
  EXPECT_EQ(command.errors,
            (std::vector<std::string>{
                "cwsetup: The Directory C:\\LORD\\ does not exist.",
                "cwsetup: cannot read the LORD directory's menu \"C:\\LORD\\3RDMENU.TXT\" "
                "(/c/LORD/3RDMENU.TXT): File not found (error 53): No such file or directory"}));
  EXPECT_FALSE(command.run.p.memory().HasFile(kConfig));
  EXPECT_FALSE(command.run.p.memory().HasFile(kList));
}

TEST(SetupCommandLine, TheSaveTrimsTheValuesAndTheInstallRegistersWhatWasSaved) {
  CommandRun command(
      {"--node", " 2", "--module", "C:\\LORD\\IGM\\ ", "--irq", "5H ", "--save", "--install"});
  EXPECT_EQ(command.status, kSetupDone);
  // The name is made from the trimmed values: directory C:\LORD\IGM\, then IGM, node 2 and .DAT.
  // The file holds the host directory, the module directory and the --irq text, one per line.
  EXPECT_EQ(command.run.p.memory().GetFile("/c/LORD/IGM/IGM2.DAT"),
            "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n5H\r\n");
  EXPECT_EQ(command.run.p.memory().GetFile(kList), kModuleEntry);
  EXPECT_EQ(command.run.p.memory().GetFile(kMenu), kMenuEntry);
}

}  // namespace
}  // namespace cw::test
