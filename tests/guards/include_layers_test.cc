#include "tests/guards/include_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace cw::test {
namespace {

IncludeLine Quoted(const std::string& name) {
  return IncludeLine{1, false, name};
}
IncludeLine Angled(const std::string& name) {
  return IncludeLine{1, true, name};
}

TEST(IncludeLayers, TheTreeKeepsItsLayers) {
  std::vector<std::string> generated;
  std::stringstream dirs(CW_GENERATED_DIRS);
  for (std::string dir; std::getline(dirs, dir, '|');) generated.push_back(dir);
  const TreeCheck check = CheckTree(CW_SOURCE_DIR, generated);

  // The reading reached every layer.
  for (const char* file : {"platform/posix/posix_caller_line.cc", "door/terminal/get_key.cc",
                           "door/hostdata/drop_file.h", "setup/setup_form.cc",
                           "tools/cwhost/cwhost.cc", "tests/guards/include_layers_test.cc"}) {
    EXPECT_NE(std::find(check.files.begin(), check.files.end(), file), check.files.end()) << file;
  }
  std::string list;
  for (const std::string& v : check.violations) list += v + "\n";
  EXPECT_TRUE(check.violations.empty()) << list;
}

TEST(IncludeLayers, ArrowsAgainstTheLayersAreRefused) {
  struct Case {
    const char* file;
    IncludeLine include;
    bool allowed;
  } cases[] = {
      // The platform includes nothing above it, and its core not its implementations.
      {"platform/screen.cc", Quoted("platform/screen.h"), true},
      {"platform/screen.cc", Quoted("door/terminal/terminal.h"), false},
      {"platform/clock.h", Quoted("platform/posix/posix_clock.h"), false},
      {"platform/scripted/scripted_platform.cc", Quoted("platform/posix/posix_caller_line.h"),
       false},
      {"platform/posix/posix_caller_line.cc", Quoted("platform/telnet.h"), true},
      // The terminal layer and the host data know nothing of each other.
      {"door/terminal/get_key.cc", Quoted("door/hostdata/drop_file.h"), false},
      {"door/hostdata/drop_file.cc", Quoted("door/terminal/terminal.h"), false},
      {"door/terminal/get_key.cc", Quoted("platform/clock.h"), true},
      // Each program takes only the seams it uses: the door sounds no tone, the installer has
      // no caller's line.
      {"door/terminal/port.cc", Quoted("platform/caller_line.h"), true},
      {"door/terminal/send_text.cc", Quoted("platform/speaker.h"), false},
      {"door/main.cc", Quoted("platform/posix/posix_speaker.h"), false},
      {"setup/setup_screen.cc", Quoted("platform/speaker.h"), true},
      {"setup/setup_state.h", Quoted("platform/caller_line.h"), false},
      {"setup/main.cc", Quoted("platform/posix/posix_caller_line.h"), false},
      {"setup/main.cc", Quoted("platform/posix/posix_speaker.h"), true},
      {"door/terminal/get_key.cc", Quoted("door/adventure/adventure.h"), false},
      {"door/terminal/get_key.cc", Quoted("platform/scripted/scripted_platform.h"), false},
      {"door/adventure/spells.cc", Quoted("door/terminal/send_text.h"), true},
      {"door/adventure/spells.cc", Quoted("door/hostdata/player_record.h"), true},
      {"door/adventure/spells.cc", Quoted("door/start_up.h"), false},
      {"door/start_up.cc", Quoted("door/adventure/adventure.h"), true},
      {"door/start_up.cc", Quoted("platform/posix/posix_caller_line.h"), false},
      {"door/main.cc", Quoted("platform/posix/posix_caller_line.h"), true},
      // The installer takes the node configuration's writer from the door, nothing else.
      {"setup/save_node_config.cc", Quoted("door/hostdata/node_config.h"), true},
      {"setup/save_node_config.cc", Quoted("door/hostdata/drop_file.h"), false},
      {"setup/setup_form.cc", Quoted("door/terminal/send_text.h"), false},
      {"setup/main.cc", Quoted("platform/posix/posix_console.h"), true},
      {"setup/setup_form.cc", Quoted("platform/posix/posix_console.h"), false},
      {"tools/cwhost/host_setup.cc", Quoted("door/hostdata/drop_file.h"), true},
      {"tools/cwhost/host_setup.cc", Quoted("setup/install_module.h"), true},
      {"tools/cwhost/host_setup.cc", Quoted("door/adventure/adventure.h"), false},
      {"tools/cwhost/host_setup.cc", Quoted("door/terminal/terminal.h"), false},
      {"tools/cwhost/host_setup.cc", Quoted("setup/main.cc"), false},
      // Nothing of the product reaches into the tests.
      {"door/start_up.cc", Quoted("tests/support/temp_dir.h"), false},
      // System headers only in the real platform and the tools; tests may use anything.
      {"platform/posix/stream_line.cc", Angled("termios.h"), true},
      {"tools/cwhost/cwhost.cc", Angled("unistd.h"), true},
      {"platform/clock.cc", Angled("cstdio"), true},
      {"platform/clock.cc", Angled("unistd.h"), false},
      {"platform/clock.cc", Angled("stdio.h"), false},
      {"door/terminal/port.cc", Angled("sys/ioctl.h"), false},
      {"setup/setup_form.cc", Angled("gtest/gtest.h"), false},
      {"tests/e2e/visit_test.cc", Angled("sys/wait.h"), true},
      {"tests/e2e/visit_test.cc", Quoted("platform/posix/posix_clock.h"), true},
      {"bench/door_bench.cc", Quoted("tests/support/temp_dir.h"), true},
      // A file outside every layer, and an include that is not read as a path.
      {"shared/thing.cc", Quoted("platform/screen.h"), false},
      {"door/terminal/get_key.cc", Quoted(""), false},
  };
  for (const Case& c : cases) {
    const std::string why = IncludeViolation(c.file, c.include, true, false);
    EXPECT_EQ(why.empty(), c.allowed) << c.file << " -> " << c.include.name << ": " << why;
  }
}

TEST(IncludeLayers, IncludesNameTheirPathFromTheTopOfTheTree) {
  // "terminal.h" beside the file would pass unseen by the layer rules.
  EXPECT_NE(IncludeViolation("door/terminal/get_key.cc", Quoted("terminal.h"), false, false), "");
  EXPECT_NE(IncludeViolation("tests/e2e/visit_test.cc", Quoted("door_session.h"), false, false),
            "");
  // A header the build generates is found in the build tree.
  EXPECT_EQ(IncludeViolation("platform/screen.cc", Quoted("charmwright_version.h"), false, true),
            "");
}

TEST(IncludeLayers, ReadsEveryFormOfAnIncludeLine) {
  const std::vector<IncludeLine> includes = ReadIncludes(
      "// #include \"commented/out.h\"\n"
      "#include \"door/terminal/terminal.h\"\n"
      "  #  include <sys/types.h>  // a comment\n"
      "#pragma once\n"
      "#include SOME_MACRO\n"
      "#include <string>");
  ASSERT_EQ(includes.size(), 4u);
  EXPECT_EQ(includes[0].line, 2);
  EXPECT_FALSE(includes[0].angled);
  EXPECT_EQ(includes[0].name, "door/terminal/terminal.h");
  EXPECT_EQ(includes[1].line, 3);
  EXPECT_TRUE(includes[1].angled);
  EXPECT_EQ(includes[1].name, "sys/types.h");
  EXPECT_EQ(includes[2].name, "");  // the macro: refused as unreadable
  EXPECT_EQ(includes[3].line, 6);
  EXPECT_EQ(includes[3].name, "string");
}

}  // namespace
}  // namespace cw::test
