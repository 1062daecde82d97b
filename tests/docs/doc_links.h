// What a reader of the README and the manual beside it follows: the headings a link may
// name, the relative links, and the runs of the project's programs in fenced blocks, against
// what each program's --help says it takes.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cw::test {

// The anchor GitHub gives a heading: its text without link markup, in lower case, each blank
// a '-', and punctuation and symbols dropped (letters, digits, '-' and '_' stay; of the
// characters beyond ASCII, the Latin-1 signs, general punctuation and symbols go, the rest
// stay, Latin-1 capitals in lower case).
std::string HeadingAnchor(std::string_view heading);

// The anchors of a Markdown text's headings (ATX, outside fenced blocks) in order, a repeated
// one with GitHub's "-1", "-2", ... after it.
std::vector<std::string> Anchors(const std::string& markdown);

struct Link {
  int line;  // from 1
  std::string target;
};

// The relative links of a Markdown text, [text](target) and ![alt](target), outside fenced
// blocks and code spans; a target with a scheme (https:, mailto:) is not relative.
std::vector<Link> RelativeLinks(const std::string& markdown);

// A link's target as a path and an anchor ("" for none), %XX decoded.
struct LinkTarget {
  std::string path;
  std::string anchor;
};
LinkTarget SplitTarget(const std::string& target);

// What is wrong with each relative link of `page`, a Markdown file under `root`: a file or
// directory that is not there, a link out of `root`, an anchor into a file without headings,
// or one that names no heading of its page. One line each, "<page>:<line>: ..."; none when
// every link resolves.
std::vector<std::string> BrokenLinks(const std::filesystem::path& root,
                                     const std::filesystem::path& page);

struct FencedBlock {
  int line;                        // of its first content line, from 1
  std::vector<std::string> lines;  // without the fence's indentation
};

// The fenced blocks (```, with or without a language) of a Markdown text.
std::vector<FencedBlock> FencedBlocks(const std::string& markdown);

// A run of one of the project's programs on a line of a fenced block.
struct ProgramRun {
  int line;
  std::string program;            // "cwright1", "cwsetup" or "cwhost"
  std::vector<std::string> args;  // as the shell passes them, redirections left out
};

// Every run of cwright1, cwsetup or cwhost in the fenced blocks of a Markdown text: the
// program by its name, its /usr/games/ path or a path through a build/ folder, anywhere in a
// command (after env, runuser --, exec, a prompt), its arguments up to the command's end
// (|, ;, &&, a comment), lines ended by '\' joined with the next.
std::vector<ProgramRun> ProgramRuns(const std::string& markdown);

// What a program's --help says it takes: the options it takes without a command, and for a
// program with commands each command's options, and those taken after any command.
struct Accepted {
  std::set<std::string> options;
  std::map<std::string, std::set<std::string>> commands;
  std::set<std::string> afterAnyCommand;
};

// Reads the help's "Usage:" lines (a second word in lower case is a command; one whose
// description says "also after a command" gives options to every command) and its option
// lines (an indented line that begins with '-', a command's own after "Options of
// <command>").
Accepted AcceptedByHelp(const std::string& program, const std::string& help);

// What `run` names that the program does not take: an option, or for a program with
// commands a command. One line each; none when all is taken.
std::vector<std::string> Unaccepted(const ProgramRun& run, const Accepted& accepted);

}  // namespace cw::test
