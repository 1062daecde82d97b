#include "setup/setup_state.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

TEST(SetupForm, StartsWithTheItemsTheirDefaultsAndHelpLines) {
  const struct {
    std::string label, value, help;
  } expected[] = {
      {"Node number.................", "1",
       Blanks(14) + "Node number for this configuration" + Blanks(11)},
      {"LORD main directory.........", "C:\\LORD\\",
       Blanks(9) + "The PATH to your LORD (3RDPARTY.DAT) file." + Blanks(8)},
      {"IGM main directory..........", "C:\\LORD\\IGM\\",
       Blanks(7) + "The Path to Charmwright.EXE (current directory)" + Blanks(5)},
      {"Non-Standard IRQ............", "0",
       Blanks(9) + "Change this only if you know you need to." + Blanks(9)},
      {"Save Node Configuration", "",
       Blanks(13) + "Save the information for this Node." + Blanks(11)},
      {"Install Charmwright", "",
       Blanks(3) + "Write to LORD's 3RDPARTY.DAT file to include this IGM." + Blanks(1)},
  };
  SetupState state;
  for (int n = 1; n <= kFormItems; ++n) {
    SCOPED_TRACE(n);
    const FormItem& item = Item(state, n);
    EXPECT_EQ(item.label, expected[n - 1].label);
    EXPECT_EQ(item.value, expected[n - 1].value);
    EXPECT_EQ(item.help, expected[n - 1].help);
    EXPECT_EQ(item.help.size(), n == 6 ? 58u : 59u);
    if (n <= 4) {
      EXPECT_EQ(item.label.size(), 28u);
    }
  }
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_FALSE(state.ModuleInstalled);
  EXPECT_FALSE(state.ConfigSaved);
}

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
  EXPECT_EQ(Item(state, 6).help, DefaultSetupForm()[5].help);
}

TEST(SetupForm, StartOverRestoresTheDefaultsAndForgetsTheSave) {
  SetupState state;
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
  EXPECT_EQ(Item(state, 6).label, "Uninstall Charmwright");
}

}  // namespace
}  // namespace cw
