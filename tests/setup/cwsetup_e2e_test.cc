// The real cwsetup on a pseudo-terminal as its console, on a host tree of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "setup/module_entry.h"
#include "tests/support/built_program.h"
#include "tests/support/caller.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

const std::string kDown = "\x1b[B";
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

const std::string kOtherMenu = "`2(`0A`2) `2Another place\r\n";
const std::string kOtherModule = "C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n";
const std::string kMenuLine = std::string(cw::kMenuLine) + "\r\n";
const std::string kMenuSeparator = std::string(cw::kMenuSeparator) + "\r\n";
const std::string kModuleEntry =
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n" + std::string(cw::kModuleName) + "\r\n";

// The processor time a process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which ends with the last ')'.
  std::istringstream fields(content.substr(content.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // user and system time
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class CwsetupTest : public ::testing::Test {
 protected:
  CwsetupTest() {
    std::filesystem::create_directories(dir / "LORD/IGM");
    WriteHostFile(dir / "LORD/3RDMENU.TXT", kOtherMenu);
    WriteHostFile(dir / "LORD/3RDPARTY.DAT", kOtherModule);
  }

  RunOptions Options() const {
    RunOptions options;
    options.env = {{"CHARMWRIGHT_DRIVE_C", dir.path()}};
    options.console = TerminalStart::kCooked;
    // Ten times faster: the closing screen's 3-second pause and the notices' 2-second pauses
    // pass in a tenth of the time. Waiting for a key has no deadline, so nothing else changes.
    options.faketime = "+0 x10";
    return options;
  }

  // Runs cwsetup, sends `keys` once the form shows and Esc after them; the run must end
  // with the closing screen, hand the console back as it found it and exit with `status`.
  // Returns what it wrote on standard error.
  std::string RunWithKeys(const std::string& keys, int status = 0) {
    RunOptions options = Options();
    options.errors = ErrorsTo::kCapture;
    ProgramRun run(BuiltProgram("cwsetup"), options);
    Caller sysop(run, Caller::Sees::kConsole, "cwsetup");
    EXPECT_TRUE(sysop.Await("Esc to QUIT"));
    EXPECT_FALSE(SameTerminalSettings(run.ConsoleSettings(), run.consoleSettingsAtStart()));
    // Waiting for a key uses no processor time.
    const double before = CpuSeconds(run.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(CpuSeconds(run.pid()) - before, 0.1);
    sysop.Type(keys);
    sysop.Type(kEsc);
    EXPECT_TRUE(sysop.Await("Thank you for using our Program"));
    EXPECT_EQ(run.Wait(30), status);
    EXPECT_TRUE(SameTerminalSettings(run.ConsoleSettings(), run.consoleSettingsAtStart()));
    // The cursor is shown again at the end.
    const std::string& output = run.consoleOutput();
    EXPECT_NE(output.rfind("\x1b[?25h"), std::string::npos);
    EXPECT_GT(output.rfind("\x1b[?25h"), output.rfind("Thank you"));
    return run.errorOutput();
  }

  TempDir dir;
};

TEST_F(CwsetupTest, SavesInstallsAndUninstallsOnARealConsole) {
  // Item 5 saves, item 6 installs.
  RunWithKeys(kDown + kDown + kDown + kDown + kEnter + kEnter);
  EXPECT_EQ(ReadHostFile(dir / "LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), kOtherMenu + kMenuLine + kMenuSeparator);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry);

  // Accepting the host directory finds the module and highlights item 6, which uninstalls.
  RunWithKeys(kDown + kEnter + kEnter + kEnter);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), kOtherMenu + "\r\n" + kMenuSeparator);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), kOtherModule);
  EXPECT_EQ(ReadHostFile(dir / "LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_FALSE(HostFileExists(dir / "LORD/3RDMENU.TXT.$$$"));
  EXPECT_FALSE(HostFileExists(dir / "LORD/3RDPARTY.DAT.$$$"));

  // Installing again puts the menu line back before the separator the uninstall left, and
  // once more changes nothing.
  for (int run = 0; run < 2; ++run) {
    RunWithKeys(kDown + kDown + kDown + kDown + kEnter + kEnter);
    EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), kOtherMenu + kMenuLine + kMenuSeparator);
    EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry);
  }
}

TEST_F(CwsetupTest, LinksPlantedAtTheTemporaryNamesAreRemovedNotFollowed) {
  // Someone who can write the host directory plants links to a file of the sysop's (the
  // installer may well run as root) at every temporary name, before each run.
  const std::string outside = dir / "outside.txt";
  WriteHostFile(outside, "root's own file\n");
  ASSERT_EQ(::chmod(outside.c_str(), 0600), 0);
  const std::vector<std::string> saved = {"LORD/IGM/IGM1.DAT", "LORD/3RDMENU.TXT",
                                          "LORD/3RDPARTY.DAT"};
  const std::vector<std::string> uninstalled = {"LORD/3RDMENU.TXT", "LORD/3RDPARTY.DAT"};
  auto plant = [&](const std::vector<std::string>& files) {
    for (const std::string& name : files) {
      std::filesystem::remove(dir / (name + ".$$$"));
      ASSERT_EQ(::symlink(outside.c_str(), (dir / (name + ".$$$")).c_str()), 0) << name;
    }
  };
  // The outside file as it was, the host files plain files, nothing at the temporary names.
  auto expectUntouched = [&](const std::vector<std::string>& files) {
    EXPECT_EQ(ReadHostFile(outside), "root's own file\n");
    struct stat st {};
    ASSERT_EQ(::lstat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const std::string& name : files) {
      ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
      EXPECT_EQ(::lstat((dir / (name + ".$$$")).c_str(), &st), -1) << name;
    }
  };
  plant(saved);
  EXPECT_EQ(RunWithKeys(kDown + kDown + kDown + kDown + kEnter + kEnter), "");
  expectUntouched(saved);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), kOtherMenu + kMenuLine + kMenuSeparator);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), kOtherModule + kModuleEntry);

  plant(uninstalled);
  EXPECT_EQ(RunWithKeys(kDown + kEnter + kEnter + kEnter), "");
  expectUntouched(uninstalled);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), kOtherMenu + "\r\n" + kMenuSeparator);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), kOtherModule);
}

TEST_F(CwsetupTest, AFailedSaveShowsItsNoticeAndTellsTheTrueCauseOnStandardError) {
  // A file stands where the module directory should be: the notice is the classic one, the
  // report afterwards says what really went wrong, and the exit status that the last save
  // failed; install is then refused as well.
  std::filesystem::remove_all(dir / "LORD/IGM");
  WriteHostFile(dir / "LORD/IGM", "not a directory");
  const std::string errors = RunWithKeys(kDown + kDown + kDown + kDown + kEnter + kEnter, 3);
  EXPECT_EQ(errors, "cwsetup: cannot save \"C:\\LORD\\IGM\\IGM1.DAT\" (" + dir.path() +
                        "/LORD/IGM): Path not found (error 76): Not a directory\n"
                        "cwsetup: install refused: the node configuration was not saved in this "
                        "run\n");
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), kOtherMenu);
  EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), kOtherModule);
}

TEST_F(CwsetupTest, WithoutAKeyboardItEndsAtOnce) {
  RunOptions options;
  options.env = {{"CHARMWRIGHT_DRIVE_C", dir.path()}};
  ProgramRun run(BuiltProgram("cwsetup"), options);
  EXPECT_EQ(run.Wait(10), 1);
  EXPECT_FALSE(HostFileExists(dir / "LORD/IGM/IGM1.DAT"));
}

// Without the form: the same save, install and uninstall from options, the notices and
// their causes on standard error, no tone, no pause, the console never touched.
TEST_F(CwsetupTest, WithOptionsItSavesInstallsAndUninstallsWithoutTheForm) {
  struct Step {
    std::vector<std::string> args;
    int status;
    std::string errors;
    std::string menu;
    std::string list;
  } steps[] = {
      {{"--save", "--install"},
       0,
       "",
       kOtherMenu + kMenuLine + kMenuSeparator,
       kOtherModule + kModuleEntry},
      {{"--host", "C:\\LORD\\", "--uninstall"},
       0,
       "",
       kOtherMenu + "\r\n" + kMenuSeparator,
       kOtherModule},
      {{"--module=C:\\NONE\\", "--save", "--install"},
       3,
       "cwsetup: The Directory C:\\NONE\\ does not exist.\n"
       "cwsetup: cannot save \"C:\\NONE\\IGM1.DAT\" (" +
           dir.path() +
           "/NONE): Path not found (error 76): No such file or directory\n"
           "cwsetup: Config file not Installed.\n"
           "cwsetup: install refused: the node configuration was not saved in this run\n",
       kOtherMenu + "\r\n" + kMenuSeparator,
       kOtherModule},
      {{"--node", "123", "--save"},
       2,
       "cwsetup: --node '123': it takes at most 2 characters, not 3\n"
       "Usage: cwsetup\n"
       "       cwsetup [--node N] [--host DIR] [--module DIR] [--irq TEXT] ACTION...\n"
       "       cwsetup --help | -h | --version\n"
       "(cwsetup --help tells more)\n",
       kOtherMenu + "\r\n" + kMenuSeparator,
       kOtherModule},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.front());
    RunOptions options = Options();
    options.faketime = "";  // the real clock: a notice would pause 2 seconds
    options.args = step.args;
    options.errors = ErrorsTo::kCapture;
    const auto started = std::chrono::steady_clock::now();
    ProgramRun run(BuiltProgram("cwsetup"), options);
    EXPECT_EQ(run.Wait(10), step.status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(run.errorOutput(), step.errors);
    EXPECT_EQ(run.consoleOutput(), "");
    EXPECT_TRUE(SameTerminalSettings(run.ConsoleSettings(), run.consoleSettingsAtStart()));
    EXPECT_EQ(ReadHostFile(dir / "LORD/3RDMENU.TXT"), step.menu);
    EXPECT_EQ(ReadHostFile(dir / "LORD/3RDPARTY.DAT"), step.list);
  }
  EXPECT_EQ(ReadHostFile(dir / "LORD/IGM/IGM1.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
}

}  // namespace
}  // namespace cw::test
