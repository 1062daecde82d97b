// The layers of the tree as rules over #include lines: which directories a file may include
// from, and who may include system headers. The test reads every include of the tree
// against them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cw::test {

// One #include line of a file.
struct IncludeLine {
  int line = 0;         // from 1
  bool angled = false;  // <...> rather than "..."
  std::string name;     // what stands between the brackets or quotes; "" when unreadable
};

// The #include lines of a source text.
std::vector<IncludeLine> ReadIncludes(std::string_view text);

// Why `file` (its path from the top of the tree, "door/terminal/get_key.cc") may not include
// `include`; "" when it may. `existsInTree` tells whether a quoted include names a file of the
// source tree (by its path from the top); `generated` whether it names one the build writes.
std::string IncludeViolation(const std::string& file, const IncludeLine& include, bool existsInTree,
                             bool generated);

// What a reading of the whole tree found.
struct TreeCheck {
  std::vector<std::string> files;       // every source file read, by its path from the top
  std::vector<std::string> violations;  // one "file:line: #include ...: why" text each
};

// Reads every source file of the tree at `sourceDir` (build trees and hidden directories
// left out); headers the build generates are looked for in `generatedDirs`, the build's
// include directories for them.
TreeCheck CheckTree(const std::string& sourceDir, const std::vector<std::string>& generatedDirs);

// Whether `name` is a header of the C++ standard library ("string", "cstdio").
bool IsStandardHeader(std::string_view name);

}  // namespace cw::test
