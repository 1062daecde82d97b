// cwhost link-program: puts CWRIGHT1.EXE, a symbolic link to the installed door, into a
// module directory, for boards and hosts that look the registered program up by its path.
#pragma once

#include <string>

#include "platform/posix/posix_file_system.h"

namespace cw {

// Makes `moduleDir` + "CWRIGHT1.EXE" (an existing entry of that name in any letter case
// counts as it) a symbolic link to `door`. An existing link to `door` is left as it is; any
// other existing entry is kept unless `replace` is set, and a directory is never replaced.
// The link is made under a fresh name beside it and renamed over the old entry, so nothing
// that stands at either name is ever followed or written through, and a crash leaves the
// old entry or the new link. Returns the report line; throws UsageError for what the sysop
// must decide and RuntimeError for a failure of the system.
std::string LinkProgram(PosixFileSystem& files, const std::string& moduleDir,
                        const std::string& door, bool replace);

}  // namespace cw
