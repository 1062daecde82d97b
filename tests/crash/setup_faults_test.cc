// SIGKILL, a full disk and an input/output error at every file-changing system call of
// cwsetup's save, install and uninstall, run on a pseudo-terminal console.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "tests/crash/fault_sweep.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

const std::string kDown = "\x1b[B";
const std::string kEnter = "\r";
// Sixty times faster: on the real clock a failed run takes 6.6 s (the notice's tone sweep and
// its 2-second pause, the closing screen's 1.4 s of tones and its 3-second pause).
const std::string kFastClock = "@2026-12-22 12:00:00 x60";

const std::string kOtherMenu = "`2(`0A`2) `2Another place\r\n";
const std::string kOtherModule = "C:\\LORD\\OTHER\\OTHER.EXE /N*\r\n`2Another place\r\n";
const std::string kMenuSeparator = "`2-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";
const std::string kModuleMenu = "`2(`01`2) `2Charm`0wright!\r\n" + kMenuSeparator;
const std::string kModuleEntry =
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n`2Charm`0wright!\r\n";
const std::string kSaveAndInstall = kDown + kDown + kDown + kDown + kEnter + kEnter;

// What the host files hold of the module before the run.
enum class Module {
  kAbsent,
  kInstalled,
  // What an uninstall leaves of the menu entry, and an entry for another module directory.
  kLeftovers,
};

void PrepareHost(const std::string& root, Module module, bool earlierConfig) {
  std::filesystem::create_directories(root + "/LORD/IGM");
  std::string menu, list;
  if (module == Module::kInstalled) {
    menu = kModuleMenu;
    list = kModuleEntry;
  } else if (module == Module::kLeftovers) {
    menu = "\r\n" + kMenuSeparator;
    list = "D:\\OLD\\CWRIGHT1.EXE /CPD:\\OLD /N*\r\n`2Charm`0wright!\r\n";
  }
  WriteHostFile(root + "/LORD/3RDMENU.TXT", kOtherMenu + menu);
  WriteHostFile(root + "/LORD/3RDPARTY.DAT", kOtherModule + list);
  ::chmod((root + "/LORD/3RDMENU.TXT").c_str(), 0640);
  if (earlierConfig) {
    WriteHostFile(root + "/LORD/IGM/IGM1.DAT", "C:\\OLD\\\r\nC:\\OLD\\IGM\\\r\n0\r\n");
    ::chmod((root + "/LORD/IGM/IGM1.DAT").c_str(), 0640);
  }
}

SweepScenario Setup(const std::string& name, Module module, bool earlierConfig,
                    const std::string& keys) {
  SweepScenario s;
  s.name = name;
  s.prepare = [=](const std::string& root) { PrepareHost(root, module, earlierConfig); };
  s.program = "cwsetup";
  s.faketime = kFastClock;
  s.keys = keys;
  s.agreeing = {{"LORD/3RDMENU.TXT", "LORD/3RDPARTY.DAT"}};
  return s;
}

// A run that installs or uninstalls; whatever a fault leaves, the install that the form then
// offers (item 6 follows the menu) finishes the job.
SweepScenario Finished(SweepScenario s) {
  s.menuAndList = {{"LORD/3RDMENU.TXT", kModuleMenu, {"wright"}},
                   {"LORD/3RDPARTY.DAT", kModuleEntry, {"CWRIGHT1", "wright"}}};
  s.followUpKeys = kSaveAndInstall;
  return s;
}

class SetupFaults : public ::testing::TestWithParam<SweepScenario> {};

TEST_P(SetupFaults, EveryHostFileIsOldOrNewAndNoFailurePassesForSuccess) {
  std::string figures;
  for (const std::string& problem : SweepFaults(GetParam(), figures)) ADD_FAILURE() << problem;
  std::cout << figures << "\n";
}

// Item 5 saves; item 6 then installs; accepting the host directory (item 2) finds the
// module installed and highlights item 6, which then uninstalls.
INSTANTIATE_TEST_SUITE_P(
    Cwsetup, SetupFaults,
    ::testing::Values(
        Setup("SaveOverAnEarlierConfig", Module::kAbsent, true,
              kDown + kDown + kDown + kDown + kEnter),
        Finished(Setup("SaveAndInstall", Module::kAbsent, false, kSaveAndInstall)),
        Finished(Setup("InstallOverLeftovers", Module::kLeftovers, false, kSaveAndInstall)),
        Finished(Setup("Uninstall", Module::kInstalled, false, kDown + kEnter + kEnter + kEnter))),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace cw::test
