#include "platform/node_config_name.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(NodeConfigName, TheDoorAndTheInstallerNameItEachTheirWay) {
  EXPECT_EQ(DoorConfigFileName("C:\\LORD\\IGM", 1), "C:\\LORD\\IGM\\IGM1.DAT");
  EXPECT_EQ(DoorConfigFileName("C:\\LORD\\IGM", 12), "C:\\LORD\\IGM\\IGM12.DAT");
  EXPECT_EQ(LocalConfigFileName(), "IGM1.DAT");
  EXPECT_EQ(InstallerConfigFileName("C:\\LORD\\IGM\\", "1"), "C:\\LORD\\IGM\\IGM1.DAT");
  // The installer adds no backslash and takes the node field as it stands.
  EXPECT_EQ(InstallerConfigFileName("C:\\LORD\\IGM", "1"), "C:\\LORD\\IGMIGM1.DAT");
  EXPECT_EQ(InstallerConfigFileName("C:\\LORD\\IGM\\", ""), "C:\\LORD\\IGM\\IGM.DAT");
}

TEST(NodeConfigName, BothNameTheSameFileForADirectoryEndingInABackslash) {
  // The installer registers the directory without its last character after "/CP".
  const std::string moduleDir = "D:\\BBS\\LORD\\CW\\";
  for (int node = 0; node <= 99; ++node) {
    EXPECT_EQ(DoorConfigFileName(moduleDir.substr(0, moduleDir.size() - 1), node),
              InstallerConfigFileName(moduleDir, std::to_string(node)))
        << node;
  }
}

}  // namespace
}  // namespace cw
