#include "setup/module_entry.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ModuleEntry, TheLinesAndMarkersAreTheHostGamesTexts) {
  EXPECT_EQ(kMenuLine, "`2(`01`2) `2Charm`0wright!");
  // "`2" and 28 dashes alternating with 27 equals signs, a dash first and last.
  std::string separator = "`2";
  for (int i = 0; i < 55; ++i) separator += i % 2 == 0 ? '-' : '=';
  EXPECT_EQ(kMenuSeparator, separator);
  EXPECT_EQ(kMenuSeparator.size(), 57u);
  EXPECT_EQ(kModuleName, "`2Charm`0wright!");
  EXPECT_EQ(kModuleMarker, "wright");
  EXPECT_EQ(kProgramMarker, "CWRIGHT1");
  EXPECT_EQ(kMenuFile, "3RDMENU.TXT");
  EXPECT_EQ(kModuleListFile, "3RDPARTY.DAT");
  // Install's lines are found again by the markers uninstall looks for.
  EXPECT_NE(kMenuLine.find(kModuleMarker), std::string_view::npos);
  EXPECT_NE(kModuleName.find(kModuleMarker), std::string_view::npos);
  EXPECT_EQ(kMenuSeparator.find(kModuleMarker), std::string_view::npos);
}

}  // namespace
}  // namespace cw
