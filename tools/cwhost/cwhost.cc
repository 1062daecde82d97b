// cwhost: stands in for the host game on a Linux machine. It makes the files a node's host
// leaves for the door (PLAYER.DAT, INFO.<node>) and the node configuration the installer
// writes (IGM<node>.DAT), shows the records of a player file field by field, starts the
// module registered in the host's module list as a native host would, and links the
// registered program name to the installed door for boards that look it up.
#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "charmwright_version.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_reporter.h"
#include "platform/report_text.h"
#include "platform/runtime_error.h"
#include "tools/cwhost/child_program.h"
#include "tools/cwhost/exit_statuses.h"
#include "tools/cwhost/host_setup.h"
#include "tools/cwhost/host_start.h"
#include "tools/cwhost/link_program.h"
#include "tools/cwhost/player_fields.h"
#include "tools/cwhost/usage_error.h"
#include "tools/cwhost/watch.h"

namespace cw {
namespace {

// Turns one command line into a call of the code that does the work, and the outcome into an exit
// status. Run picks the command from the first argument and hands the rest to an Options, which
// the command's function drains in a loop of Next, Take and, where an option has one, Value.
// Trouble travels as exceptions: HelpWanted ends in Run, which prints the usage, and main reports
// the others and returns 2 for usage errors and 1 for the rest. Start is the exception, as it
// reports its own command-line mistakes. Commands whose printed text is their result pass through
// Printed, while start and watch speak through reporters.
constexpr char kUsage[] = R"(Usage:
  cwhost create [OPTION...]       make a node's host directory
  cwhost show FILE [RECORD]       show the records of a player file, or only RECORD (from 1)
  cwhost start NODE [--module N] [--host DIR]
                                  run the module registered in DIR's 3RDPARTY.DAT for a
                                  caller on NODE, as a native host does
  cwhost watch NODE [--host DIR]  watch node NODE's door and type on its local keyboard
  cwhost link-program [DIR] [--force]
                                  make DIR\CWRIGHT1.EXE a link to the installed door
  cwhost --help | -h              this text (also after a command)
  cwhost --version                the version of the programs

Every path is a DOS path, resolved as the door resolves it: "C:" stands for the directory
in CHARMWRIGHT_DRIVE_C (or / when unset), \ and / both separate, and names match what exists
in any letter case. Missing directories are created.

Options of create (an option's value follows it, or is joined by "="):
  --node N              node number (1)
  --host DIR            host game directory, at most 31 characters (C:\LORD\)
  --module DIR          module directory, at most 31 characters (C:\LORD\IGM\)
  --irq TEXT            line 3 of IGM<node>.DAT (0)
  --player FIELDS       one player: FIELD=VALUE pairs separated by commas; repeat the
                        option for records 2, 3, ...
  --players FILE        players from a description file: FIELD=VALUE a line, a blank line
                        between players, lines beginning with # ignored
  --record N            INFO line 1: the caller's record index, counted from 0 (0)
  --ansi N              INFO line 2: above 2 means ANSI (3)
  --ansi-requested Y|N  INFO line 3: YES or NO (yes)
  --fairy Y|N           INFO line 4: FAIRY YES or FAIRY NO (no)
  --minutes N           INFO line 5: minutes left (30)
  --first NAME          INFO line 7 (Test)
  --last NAME           INFO line 8 (Player)
  --com N               INFO line 9: serial port, 0 for local (0)
  --baud N              INFO line 10 (2400)
  --locked N            INFO line 11: locked port speed, 0 for none (0)
  --drop-line N=TEXT    INFO line N exactly as given (any N from 1; lines up to the highest
                        given are written, empty when not given)
  --no-config           write no IGM<node>.DAT
  --no-drop             write no INFO.<node>
  --no-players          write no PLAYER.DAT

Without --player or --players, PLAYER.DAT holds one default player. Player fields, by the
names the show command prints (any letter case; numbers in decimal, texts as typed):
  name weapon armour (texts of 20 characters; name may hold backtick colour codes)
  level sex charm strength gold bankGold forestFights humanFights hitPoints
  hitPointsMax defense gems experience horse children timesLaid
  and the carried fields carried21 ... carried231[4] that the door only keeps.
Defaults: name "Test Player", level 1, hitPoints 20 of 20, weapon Stick, armour Coat,
forestFights 15, humanFights 3, gold 500, defense 1, strength 10, charm 1, all else 0.

start reads the entry whose command line holds CWRIGHT1 (or entry N, from 1; entries are
two lines each) of DIR's 3RDPARTY.DAT (DIR is C:\LORD\ unless given), puts NODE in place of
every "*", and runs the program the line names (resolved like every path; a CWRIGHT1.EXE
that is not there is the cwright1 installed beside cwhost) with the line's arguments, on the
caller's line, in the environment and the directory as they are. Then it reports the exit
status and what changed in the caller's record and in INFO.<NODE>: on standard output, or,
when that is the caller's line (a CHARMWRIGHT_COMn says stdio or telnet:stdio, or names its
terminal), on standard error, or in the system log when standard error is the caller's line
too.

watch shows the local screen of the door running on NODE of the host directory DIR
(C:\LORD\ unless given) live on this terminal, drawn as the door's own local screen is,
whatever the caller's line; keys typed here are the door's local keyboard. Ctrl-] leaves
the watch without touching the door. When the visit ends it says how (the exit status and
its meaning) and ends with status 0; with no door on the node, status 1. Only the door's own
user and root can watch it.

link-program puts CWRIGHT1.EXE into the module directory DIR (C:\LORD\IGM\ unless given):
a symbolic link to the cwright1 installed beside cwhost. An existing CWRIGHT1.EXE that is
not such a link is kept unless --force is given.

Example:
  CHARMWRIGHT_DRIVE_C=/srv/bbs cwhost create --node 1 --com 1 --baud 2400 --minutes 30 \
      --player 'name=`2Sir Bob,level=3,sex=5,charm=10'
  cwhost show 'C:\LORD\PLAYER.DAT' 1

)";

// --help or -h among a command's options: the usage instead of the command.
struct HelpWanted {};

// Takes just the four spellings listed each way, so "Yes" is refused. The prefix goes before the
// answer: "FAIRY " and "y" give "FAIRY YES".
std::string YesNo(std::string_view option, std::string_view value, const std::string& prefix) {
  if (value == "yes" || value == "YES" || value == "y" || value == "Y") return prefix + "YES";
  if (value == "no" || value == "NO" || value == "n" || value == "N") return prefix + "NO";
  throw UsageError(std::string(option) + " takes yes or no, not '" + std::string(value) + "'");
}

// The command line after the command word, option by option.
class Options {
 public:
  // `first` is the index of the first argument after the command word. With argc equal to it the
  // range is empty and Next is false at once.
  Options(int argc, char** argv, int first) : args_(argv + first, argv + argc) {}
  bool Next() { return next_ < args_.size(); }
  // The next option's name; its value, when joined by "=", waits for Value().
  std::string Take() {
    // There is no bounds check here, so Next must have returned true just before.
    std::string arg = args_[next_++];
    // Only arguments fetched by Take are tested for help. One fetched by Value is plain text, so
    // "--first --help" sets the name to "--help".
    if (arg == "--help" || arg == "-h") throw HelpWanted();
    // Without this, a value joined to an earlier option would be handed to the next option that
    // asks for one.
    joined_.reset();
    const size_t equals = arg.find('=');
    // Only arguments beginning with "--" are split, so an operand may hold "=". The split is at
    // the first one: "--drop-line=5=30" becomes the option "--drop-line" with the value "5=30".
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      joined_ = arg.substr(equals + 1);
      arg.resize(equals);
    }
    return arg;
  }
  std::string Value(const std::string& option) {
    // A joined value counts even when it is empty: "--irq=" means an empty text and does not use
    // up the next argument.
    if (joined_) return *joined_;
    if (next_ >= args_.size()) throw UsageError(option + " needs a value");
    // The next argument is taken whatever it looks like, which lets "--record -1" pass a negative
    // number.
    return args_[next_++];
  }

 private:
  std::vector<std::string> args_;
  size_t next_ = 0;
  // Set only between a Take that found "=" and the following Take; empty means that the value is
  // the next argument.
  std::optional<std::string> joined_;
};

// A value that becomes one line of IGM<node>.DAT or INFO.<node>: a line break in it would
// split that line in two and move every line after it, so the door would read the wrong one.
std::string OneLine(const std::string& option, std::string value) {
  // Either character alone is enough for a refusal, since a lone line feed ends a line just as a
  // CR LF pair does.
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw UsageError(option + ": '" + EscapeForReport(value) +
                     "' holds a line break, which the line it is written to cannot hold");
  }
  return value;
}

int Create(PosixFileSystem& files, Options& options) {
  // The limits are held as int64_t so that one helper can check both the 16-bit and the 32-bit
  // lines.
  constexpr int64_t kLow16 = std::numeric_limits<int16_t>::min();
  constexpr int64_t kHigh16 = std::numeric_limits<int16_t>::max();
  constexpr int64_t kLow32 = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh32 = std::numeric_limits<int32_t>::max();
  HostSetup setup;
  // The defaults go in first, so that each option replaces just its own line.
  setup.dropLines = DefaultDropLines();
  // Records whether a player option was seen at all; the default player depends on this and not on
  // how many players a description file yielded.
  bool playersGiven = false;
  // Checks the value against the range and stores it as plain decimal made from the parsed number,
  // not as the text typed.
  auto number = [&](const std::string& option, int line, int64_t low, int64_t high) {
    setup.dropLines[line] = std::to_string(ParseInteger(option, options.Value(option), low, high));
  };
  while (options.Next()) {
    const std::string option = options.Take();
    if (option == "--node") {
      // The range 0 to 99 fits an int16_t, so the cast cannot change the number.
      setup.node = static_cast<int16_t>(ParseInteger(option, options.Value(option), 0, 99));
    } else if (option == "--host") {
      setup.hostDir = OneLine(option, options.Value(option));
    } else if (option == "--module") {
      setup.moduleDir = OneLine(option, options.Value(option));
    } else if (option == "--irq") {
      setup.irq = OneLine(option, options.Value(option));
    } else if (option == "--player") {
      // Players are appended in command-line order, and --player and --players may be mixed: a
      // file of two players followed by one --player makes that player the third in the list.
      setup.players.push_back(ParsePlayerOption(options.Value(option)));
      playersGiven = true;
    } else if (option == "--players") {
      const std::string file = options.Value(option);
      try {
        for (PlayerRecord& p : ParsePlayerFile(files.ReadFile(file))) setup.players.push_back(p);
      } catch (const UsageError& e) {
        // Thrown again as a UsageError with the file's name in front, so that the message tells
        // which file is meant and main still returns 2.
        throw UsageError(file + ": " + e.what());
      }
      playersGiven = true;
    } else if (option == "--record") {
      number(option, 1, kLow16, kHigh16);
    } else if (option == "--ansi") {
      number(option, 2, kLow16, kHigh16);
    } else if (option == "--ansi-requested") {
      setup.dropLines[3] = YesNo(option, options.Value(option), "");
    } else if (option == "--fairy") {
      setup.dropLines[4] = YesNo(option, options.Value(option), "FAIRY ");
    } else if (option == "--minutes") {
      number(option, 5, kLow16, kHigh16);
    } else if (option == "--first") {
      // The line break check runs first, on the text as typed, and only then is the text handed to
      // DosText.
      setup.dropLines[7] = DosText(option, OneLine(option, options.Value(option)));
    } else if (option == "--last") {
      setup.dropLines[8] = DosText(option, OneLine(option, options.Value(option)));
    } else if (option == "--com") {
      number(option, 9, kLow16, kHigh16);
    } else if (option == "--baud") {
      // Line speeds need the 32-bit range: 38400 is already above the 32767 of an int16_t.
      number(option, 10, kLow32, kHigh32);
    } else if (option == "--locked") {
      number(option, 11, kLow32, kHigh32);
    } else if (option == "--drop-line") {
      const std::string value = OneLine(option, options.Value(option));
      const size_t equals = value.find('=');
      if (equals == std::string::npos)
        throw UsageError("--drop-line takes N=TEXT, not '" + value + "'");
      const auto line = static_cast<int>(ParseInteger(option, value.substr(0, equals), 1, 999));
      setup.dropLines[line] = value.substr(equals + 1);
    } else if (option == "--no-config") {
      setup.writeConfig = false;
    } else if (option == "--no-drop") {
      setup.writeDrop = false;
    } else if (option == "--no-players") {
      setup.writePlayers = false;
    } else {
      throw UsageError("unknown option '" + option + "' of create (cwhost --help lists them)");
    }
  }
  // Added only when neither player option was given, so that given players are not joined by a
  // default one.
  if (!playersGiven) setup.players.push_back(DefaultPlayer());
  // Record numbers are held in an int16_t, as in Show, so a player beyond 32767 could not be named
  // by its number.
  if (setup.players.size() > static_cast<size_t>(kHigh16)) throw UsageError("too many players");
  std::string report;
  CreateHost(files, setup, report);
  // Printed only after CreateHost has returned; when it throws, this text never reaches standard
  // output.
  std::fputs(report.c_str(), stdout);
  return 0;
}

int Show(PosixFileSystem& files, Options& options) {
  std::vector<std::string> operands;
  while (options.Next()) operands.push_back(options.Take());
  // Show has no options of its own, so whatever Take returns counts as an operand; a request for
  // help has already left the loop as HelpWanted.
  if (operands.empty() || operands.size() > 2) throw UsageError("show takes FILE [RECORD]");
  // 0 stands for all records, which is why the lowest RECORD accepted is 1. Both branches are
  // int16_t, so the result needs no further conversion.
  const auto record = operands.size() == 2
                          ? static_cast<int16_t>(ParseInteger("RECORD", operands[1], 1, 32767))
                          : int16_t{0};
  std::fputs(ShowPlayerFile(files, operands[0], record).c_str(), stdout);
  return 0;
}

int Watch(PosixFileSystem& files, Options& options) {
  // The end line is the watch's output; what stops it goes to standard error.
  PosixReporter said(ReportPlaces{"cwhost", false, nullptr, true, "cwhost: ", LOG_NOTICE});
  // Differs from `said` in where its lines go, so a script can read the end of the visit without
  // mixing it with failures.
  PosixReporter errors(ReportPlaces{"cwhost", false, nullptr, false, "cwhost: "});
  WatchOptions watch;
  std::vector<std::string> operands;
  while (options.Next()) {
    const std::string option = options.Take();
    if (option == "--host") {
      watch.hostDir = options.Value(option);
    } else if (option.rfind("--", 0) == 0) {
      throw UsageError("unknown option '" + option + "' of watch (cwhost --help lists them)");
    } else {
      operands.push_back(option);
    }
  }
  if (operands.size() != 1) throw UsageError("watch takes NODE [--host DIR]");
  watch.node = static_cast<int16_t>(ParseInteger("NODE", operands[0], 0, 99));
  // WatchNode's result is the exit status as it stands.
  return WatchNode(files, watch, said, errors);
}

// Usage errors are caught here and do not travel on to main, because they need the `mistakes`
// reporter, and the status is kStartFailed instead of main's 2. HelpWanted is not caught, so
// "start 1 --help" still reaches Run.
int Start(PosixFileSystem& files, Options& options) {
  // Nothing start says reaches a caller on standard output: its report goes there only when
  // that is not the caller's line, its own command-line mistakes to standard error (or the
  // system log), as every program's usage errors go, with the program's name.
  PosixReporter report(ReportPlaces{"cwhost", true, nullptr, true, "cwhost: ", LOG_NOTICE});
  PosixReporter mistakes(ReportPlaces{"cwhost", true, nullptr, false, "cwhost: "});
  StartOptions start;
  std::vector<std::string> operands;
  // Covers the reading of the arguments only. Exceptions that leave StartModule pass on to main
  // and are not taken for command-line mistakes.
  try {
    while (options.Next()) {
      const std::string option = options.Take();
      if (option == "--module") {
        // Entries are counted from 1, so 0 is refused; without this option `start.module` keeps
        // the value StartOptions gives it.
        start.module = static_cast<int>(ParseInteger(option, options.Value(option), 1, 32767));
      } else if (option == "--host") {
        start.hostDir = options.Value(option);
      } else if (option.rfind("--", 0) == 0) {
        throw UsageError("unknown option '" + option + "' of start (cwhost --help lists them)");
      } else {
        operands.push_back(option);
      }
    }
    if (operands.size() != 1) throw UsageError("start takes NODE [--module N] [--host DIR]");
    start.node = static_cast<int16_t>(ParseInteger("NODE", operands[0], 0, 99));
  } catch (const UsageError& e) {
    mistakes.Report(e.what());
    return kStartFailed;
  }
  return StartModule(files, start, report);
}

// Works out the directory and the door's path, then leaves the link itself to LinkProgram, whose
// returned text is printed as one line.
int LinkProgramCommand(PosixFileSystem& files, Options& options) {
  std::vector<std::string> operands;
  bool replace = false;
  while (options.Next()) {
    const std::string option = options.Take();
    if (option == "--force") {
      // Passed on to LinkProgram, which is where an existing CWRIGHT1.EXE is dealt with.
      replace = true;
    } else if (option.rfind("--", 0) == 0) {
      throw UsageError("unknown option '" + option + "' of link-program");
    } else {
      operands.push_back(option);
    }
  }
  if (operands.size() > 1) throw UsageError("link-program takes [DIR] [--force]");
  const std::string dir = operands.empty() ? "C:\\LORD\\IGM\\" : operands[0];
  std::string door;
  try {
    // Looks beside the running cwhost, whatever the current directory is. The path is only put
    // together here, not checked for existence.
    door = ProgramBesideThisOne("cwright1");
  } catch (const ChildProgramError& e) {
    // ChildProgramError is a std::runtime_error, which main would answer with 1; turned into a
    // UsageError it gives 2.
    throw UsageError(e.what());
  }
  std::printf("%s\n", LinkProgram(files, dir, door, replace).c_str());
  return 0;
}

int ShowUsage() {
  std::fputs(kUsage, stdout);
  // The meanings of the exit statuses come from the table and not from the text above, so a change
  // to the table shows here by itself.
  std::fputs(ExitStatusHelp(kHostExitStatuses).c_str(), stdout);
  return 0;
}

// What create, show, link-program, --help and --version print is all a script gets of them:
// when it cannot be written (a full disk), the command has failed.
int Printed(int status) {
  // Output is buffered, so a failed write may show only when it is flushed. The ferror test also
  // catches a write that failed earlier, after which the last flush can succeed. The argument of
  // Printed is evaluated first, so the command has done its work by now and a failure here undoes
  // none of it.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw std::runtime_error(std::string("cannot write to standard output: ") +
                             std::strerror(errno));
  }
  return status;
}

// Help and version are answered before a PosixFileSystem is made, so they do not depend on one.
int Run(int argc, char** argv) {
  if (argc < 2) throw UsageError("no command (cwhost --help tells them)");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") return Printed(ShowUsage());
  // With anything after it, "--version" falls through to the commands and ends as an unknown one.
  if (command == "--version" && argc == 2) {
    // The version is joined to the text by the compiler, so CHARMWRIGHT_VERSION has to be a string
    // literal.
    std::puts("cwhost (Charmwright) " CHARMWRIGHT_VERSION);
    return Printed(0);
  }
  PosixFileSystem files;
  Options options(argc, argv, 2);
  try {
    if (command == "create") return Printed(Create(files, options));
    if (command == "show") return Printed(Show(files, options));
    // Not wrapped in Printed, because standard output may be the caller's line here and the status
    // must stay the one StartModule chose.
    if (command == "start") return Start(files, options);
    if (command == "watch") return Watch(files, options);
    if (command == "link-program") return Printed(LinkProgramCommand(files, options));
  } catch (const HelpWanted&) {
    // Help wins over the command wherever Take meets it: "create --node 2 --help" throws inside
    // the option loop, so no file is made, and the status is 0.
    return Printed(ShowUsage());
  }
  // Reached only when no command matched, since each match above returns or throws.
  throw UsageError("unknown command '" + command + "' (cwhost --help tells them)");
}

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
  // What stops the work is reported on standard error (or the system log), escaped: arguments
  // and description files may hold any bytes.
  cw::PosixReporter reporter(cw::ReportPlaces{"cwhost", false, nullptr, false, "cwhost: "});
  // Handlers are tried from the top, so std::exception has to stay last or it would take over
  // errors that have a message form or status of their own.
  try {
    return cw::Run(argc, argv);
  } catch (const cw::UsageError& e) {
    // Escaped whole: a line break in an argument would otherwise start a line of its own that
    // reads as cwhost's.
    reporter.Report(cw::EscapeForReport(e.what()));
    // A command line that cannot be carried out gives 2, which lets a script tell it from the 1 of
    // work that failed.
    return 2;
  } catch (const cw::RuntimeError& e) {
    reporter.Report(cw::FailureText(e));
    return 1;
  } catch (const std::exception& e) {  // whatever else stops the work
    reporter.Report(e.what());
    return 1;
  }
}
