// The programs of this build, for tests that run them.
#pragma once

#include <string>

namespace cw::test {

// The path of a program built by this build ("cwright1", "cwsetup", "cwhost").
std::string BuiltProgram(const std::string& name);

}  // namespace cw::test
