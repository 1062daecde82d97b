// The installer and the door agree on the node configuration file: the command line that
// cwsetup registers with the host, with the host's node number put in place of "*", names
// for the door the file that cwsetup's save wrote.
#include <gtest/gtest.h>

#include "door/hostdata/node_config.h"
#include "door/terminal/command_line.h"
#include "platform/basic_text.h"
#include "platform/scripted/scripted_platform.h"
#include "setup/install_module.h"
#include "setup/save_node_config.h"

namespace cw::test {
namespace {

struct AgreementCase {
  const char* node;  // the form's values
  const char* hostDir;
  const char* moduleDir;
  const char* hostNode;  // what the host puts in place of "*"
  bool agree;
};

const AgreementCase kAgreementCases[] = {
    {"1", "C:\\LORD\\", "C:\\LORD\\IGM\\", "1", true},
    {"12", "D:\\BBS\\LORD\\", "D:\\BBS\\DOORS\\CW\\", "12", true},
    // The installer names the file after the node number as typed, the door after its value.
    {"01", "C:\\LORD\\", "C:\\LORD\\IGM\\", "1", false},
    // Without its backslash the directory runs into the installer's file name, and the door
    // drops its last letter.
    {"1", "C:\\LORD\\", "C:\\LORD\\IGM", "1", false},
};

TEST(E2eInstaller, RegisteredCommandLineNamesTheSavedConfigurationForTheDoor) {
  for (const AgreementCase& c : kAgreementCases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.moduleDir);
    ScriptedPlatform platform;
    platform.memory().SetDrive('C', "/c");
    platform.memory().SetDrive('D', "/d");
    platform.memory().MakeDirectory("/c/LORD/IGM");
    platform.memory().MakeDirectory("/d/BBS/DOORS/CW");
    SetupContext setup(platform.clock(), platform.console(), platform.speaker(), platform.files());
    Item(setup.state, kNodeNumberItem).value = c.node;
    Item(setup.state, kHostDirItem).value = c.hostDir;
    Item(setup.state, kModuleDirItem).value = c.moduleDir;
    SaveNodeConfig(setup);
    ASSERT_TRUE(setup.state.ConfigSaved);
    const std::string written = NodeConfigFileName(setup.state.Saved);
    ASSERT_TRUE(platform.files().FileExists(written)) << written;

    // The host starts the program with what follows its name, "*" being the node.
    std::string registered = ModuleCommandLine(setup.state);
    registered.replace(registered.find('*'), 1, c.hostNode);
    TerminalState door;
    ASSERT_EQ(ParseCommandLine(door, registered.substr(registered.find(' ') + 1)),
              CommandLineKind::kNode)
        << registered;

    if (c.agree) {
      EXPECT_EQ(door.ConfigFileName, written);
      NodeConfig config;
      ReadNodeConfig(platform.files(), config, door.ConfigFileName);
      EXPECT_EQ(TrimRight(config.hostDir), c.hostDir);
      EXPECT_EQ(TrimRight(config.moduleDir), c.moduleDir);
    } else {
      EXPECT_FALSE(platform.files().FileExists(door.ConfigFileName)) << door.ConfigFileName;
    }
  }
}

}  // namespace
}  // namespace cw::test
