// The module's entries in the host game's menu text 3RDMENU.TXT and module list 3RDPARTY.DAT,
// and the markers that find them again: what install writes, the host check looks for and
// uninstall takes out, in one place. The texts are the host's, colour codes and all.
#pragma once

#include <cstddef>
#include <string_view>

namespace cw {

inline constexpr std::string_view kMenuFile = "3RDMENU.TXT";
inline constexpr std::string_view kModuleListFile = "3RDPARTY.DAT";

// What the installer holds of one line of those files: far more than a menu line ever
// takes. The host check looks for the marker in every byte of a line whatever its length; an
// uninstall refuses to rewrite a file with a longer line rather than lose any of it.
inline constexpr size_t kSetupLineLimit = 65536;
// What an install holds of one of those files: the whole of it, to find out whether the file
// needs writing at all. A longer file is left as it is.
inline constexpr size_t kSetupFileLimit = 1 << 20;

// The two lines install appends to the menu text.
inline constexpr std::string_view kMenuLine = "`2(`01`2) `2Charm`0wright!";
inline constexpr std::string_view kMenuSeparator =
    "`2-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
// The module list's second line of the entry, after the command line.
inline constexpr std::string_view kModuleName = "`2Charm`0wright!";

// Found anywhere in a line, letter case counting: in the menu line and the module name, and
// in the command line that starts the door.
inline constexpr std::string_view kModuleMarker = "wright";
inline constexpr std::string_view kProgramMarker = "CWRIGHT1";

}  // namespace cw
