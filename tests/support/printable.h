// Bytes as a test shows them in a failure message.
#pragma once

#include <string>
#include <string_view>

namespace cw::test {

// Control bytes written as escapes (a line feed also ends the line), for failure messages
// and comparisons.
std::string Printable(std::string_view bytes);

}  // namespace cw::test
