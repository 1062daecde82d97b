/*
 * Tests the setup state without a screen: how item 6 follows the ModuleInstalled flag, and what a
 * start-over resets or keeps.
 */
#include "setup/setup_state.h"

#include <gtest/gtest.h>

#include "tests/setup/setup_fixture.h"

namespace cw {
namespace {

TEST(SetupForm, Item6FollowsModuleInstalled) {
  SetupState state;
  state.ModuleInstalled = true;
  ChooseInstallItem(state);
  EXPECT_EQ(Item(state, 6).label, "Uninstall Charmwright");
  EXPECT_EQ(Item(state, 6).help.size(), 59u);
  EXPECT_NE(Item(state, 6).help.find("3RDPARTY.DAT"), std::string::npos);
  state.ModuleInstalled = false;
  ChooseInstallItem(state);
  EXPECT_EQ(Item(state, 6).label, "Install Charmwright");
  EXPECT_EQ(Item(state, 6).help, test::kHelpLines[5]);
}

TEST(SetupForm, StartOverRestoresTheDefaultsAndForgetsTheSave) {
  SetupState state;
  // Changed away from their defaults first, so the defaults seen later must come from StartOver.
  Item(state, 1).value = "7";
  Item(state, 3).value = "D:\\X\\";
  state.CurrentItem = 4;
  state.ConfigSaved = true;
  state.ModuleInstalled = true;
  StartOver(state);
  EXPECT_EQ(Item(state, 1).value, "1");
  EXPECT_EQ(Item(state, 3).value, "C:\\LORD\\IGM\\");
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_FALSE(state.ConfigSaved);
  // Whether the module is listed is the check's business, not the start-over's.
  EXPECT_TRUE(state.ModuleInstalled);
  // ChooseInstallItem is not called here, so the label shows that StartOver itself sets item 6 by
  // the flag.
  EXPECT_EQ(Item(state, 6).label, "Uninstall Charmwright");
}

}  // namespace
}  // namespace cw
