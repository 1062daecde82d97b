// cwsetup's exit statuses, the form's and the command line's: the one list its --help, its
// manual page and the README tell.
#pragma once

#include "platform/exit_status.h"

namespace cw {

inline constexpr ExitStatusRow kSetupExitStatuses[] = {
    {"0",
     "the form: Esc ended it, and the last save, install or uninstall asked for (if any) "
     "succeeded; with options: every action asked for was done"},
    {"1",
     "the form: no keyboard on standard input, or the console went away; with options: the "
     "LORD directory given with --host has no 3RDMENU.TXT that can be read (nothing is done), "
     "or an action before the last failed; or another failure"},
    {"2",
     "a command line it cannot use: an unknown option or argument, a value its field would "
     "refuse (a character the field does not take, or more than it holds), an item given twice "
     "or after an action, or options without an action"},
    {"3", "the last save, install or uninstall asked for failed (a refused install included)"},
};

}  // namespace cw
