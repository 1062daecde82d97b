/*
 * Checks Markdown pages against two things: the file tree their links lead into, and the help
 * texts of the programs their shell blocks run. Both paths read a page line by line and switch
 * state at each fence line, so a line is either prose or block content. BrokenLinks takes the
 * links of the prose, splits each target and looks it up on disk and among the anchors of the page
 * it names. ProgramRuns splits block lines into shell words and picks out the runs, which
 * Unaccepted compares with the sets AcceptedByHelp gathered.
 */
#include "tests/docs/doc_links.h"

#include <cctype>
#include <regex>
#include <sstream>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

// A newline at the end of the text adds no empty last line, while blank lines inside it are kept,
// so an index here plus 1 is the line number in the file.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Indentation(const std::string& line) {
  size_t at = 0;
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

bool IsFence(const std::string& line) {
  // Indentation is at most the line's size, so compare cannot throw; a line with fewer than three
  // characters left just compares unequal. A language after the backticks does not matter.
  return line.compare(Indentation(line), 3, "```") == 0;
}

// The lines outside fenced blocks, with their numbers from 1.
std::vector<std::pair<int, std::string>> ProseLines(const std::string& markdown) {
  std::vector<std::pair<int, std::string>> prose;
  bool fenced = false;
  int number = 0;
  for (const std::string& line : Lines(markdown)) {
    // Fence lines and block lines are counted too, so the numbers match the file. A fence that is
    // never closed keeps the rest of the text out of the prose.
    ++number;
    if (IsFence(line)) {
      fenced = !fenced;
    } else if (!fenced) {
      prose.push_back({number, line});
    }
  }
  return prose;
}

// `line` without its code spans (a run of backticks up to the next run of as many).
std::string WithoutCodeSpans(const std::string& line) {
  std::string out;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] != '`') {
      out += line[at++];
      continue;
    }
    size_t run = line.find_first_not_of('`', at);
    if (run == std::string::npos) run = line.size();
    const std::string ticks = line.substr(at, run - at);
    const size_t close = line.find(ticks, run);
    // A run with no partner is plain text: it is kept, and the scan goes on right after it. With a
    // partner, both runs and what is between them go, so "a `b` c" becomes "a  c" with two blanks.
    if (close == std::string::npos) {
      out += ticks;
      at = run;
    } else {
      at = close + ticks.size();
    }
  }
  return out;
}

// The next code point of UTF-8 `text` at `at` (a stray byte stands for itself).
char32_t NextCodePoint(std::string_view text, size_t& at) {
  // The lead byte tells how many bytes follow, and 0x3F >> more masks off its marker bits. For C3
  // 9C, more is 1, C3 & 1F is 3, and 3 << 6 | 1C gives DC, the code point of Ü. `at` is left on
  // the first byte not yet read.
  const auto byte = static_cast<unsigned char>(text[at++]);
  const int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  char32_t point = more == 0 ? byte : byte & (0x3F >> more);
  // The size check ends a sequence cut off by the end of the text instead of reading past it.
  for (int i = 0; i < more && at < text.size(); ++i)
    point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  return point;
}

// The reverse of NextCodePoint: FC becomes C3 BC, the top bits going into the lead byte and six
// bits into each byte after it.
void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool IsDroppedBeyondAscii(char32_t point) {
  // Three characters of this range are letters (ª, µ, º) and stay; the others, such as ½ (BD), go.
  if (point >= 0xA0 && point <= 0xBF) return point != 0xAA && point != 0xB5 && point != 0xBA;
  // D7 and F7 are × and ÷, which stand among the Latin-1 letters and so need naming one by one.
  return point == 0xD7 || point == 0xF7 || (point >= 0x2000 && point <= 0x2BFF) ||
         (point >= 0x3000 && point <= 0x303F);
}

// A heading line's text: without its #s, the blanks around it and a closing run of #s.
std::string HeadingText(const std::string& line) {
  // Needs a line that passed IsHeading: with nothing but #s, the search would give npos and substr
  // would throw.
  std::string text = line.substr(line.find_first_not_of('#'));
  text.erase(0, text.find_first_not_of(' '));
  const size_t closing = text.find_last_not_of('#');
  // The closing run counts only after a blank: "Notes ###" is cut to "Notes", while "C#" keeps its
  // sign.
  if (closing != std::string::npos && closing + 1 < text.size() && text[closing] == ' ')
    text.erase(closing);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool IsHeading(const std::string& line) {
  const size_t hashes = line.find_first_not_of('#');
  // An empty line or one of #s alone gives npos, which fails the test against 6 before
  // line[hashes] is read.
  return hashes >= 1 && hashes <= 6 && line[hashes] == ' ';
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    // Both digits must be there, so "%20" becomes a blank while the % of "100%" stays as it is.
    if (text[at] == '%' && at + 2 < text.size() && std::isxdigit(text[at + 1]) &&
        std::isxdigit(text[at + 2])) {
      out += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

struct Token {
  std::string text;
  // Tells a quoted "|", which is an argument, from the operator with the same text.
  bool isOperator;
};

// A shell line's words and operators (|, ||, &, &&, ;, parentheses), quotes and backslashes
// taken as the shell takes them, a comment dropped. `continues`: the line ends with a
// backslash that joins the next line to it (one in a comment or in quotes does not).
std::vector<Token> ShellTokens(const std::string& line, bool& continues) {
  continues = false;
  std::vector<Token> tokens;
  std::string word;
  // Kept apart from `word` because a word can be empty: '' is an argument, and testing
  // word.empty() would lose it.
  bool inWord = false;
  const auto flush = [&] {
    if (inWord) tokens.push_back({word, false});
    word.clear();
    inWord = false;
  };
  for (size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '\'') {
      // Nothing is special before the closing quote, a backslash included; without one, the word
      // takes the rest of the line. `at` stops on the quote and the loop steps over it.
      const size_t close = line.find('\'', at + 1);
      const size_t end = close == std::string::npos ? line.size() : close;
      word += line.substr(at + 1, end - at - 1);
      inWord = true;
      at = end;
    } else if (c == '"') {
      inWord = true;
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        // Inside double quotes a backslash goes only before $, `, " or another backslash, so
        // "C:\BBS" keeps its own.
        if (line[at] == '\\' && at + 1 < line.size() &&
            std::string_view("$`\"\\").find(line[at + 1]) != std::string_view::npos)
          ++at;
        word += line[at];
      }
    } else if (c == '\\' && at + 1 == line.size()) {
      // Reached only outside quotes and comments, since those branches use up their characters
      // first. The backslash itself goes into no word.
      continues = true;
    } else if (c == '\\') {
      word += line[++at];
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      flush();
    } else if (c == '#' && !inWord) {
      // Inside a word, as in page.md#part, a # is an ordinary character. Leaving the loop here
      // also keeps `continues` false when the comment ends with a backslash.
      break;
    } else if (c == '&' && inWord && (word.back() == '>' || word.back() == '<')) {
      // Taken as an operator, this & would end the command and leave 1 as the start of another
      // one. As part of the word it is left out later by IsRedirection.
      word += c;  // 2>&1
    } else if (std::string_view("|;&()").find(c) != std::string_view::npos) {
      flush();
      std::string op(1, c);
      while (at + 1 < line.size() && line[at + 1] == c && (c == '|' || c == '&' || c == ';'))
        op += line[++at];
      tokens.push_back({op, true});
    } else {
      word += c;
      inWord = true;
    }
  }
  flush();
  return tokens;
}

const char* const kPrograms[] = {"cwright1", "cwsetup", "cwhost"};

// The program `word` runs, or "" when it is none of ours.
std::string ProgramNamed(const std::string& word) {
  for (const std::string name : kPrograms) {
    if (word == name) return name;
    // A bare name matches anywhere, a path only under the folders below:
    // build/normal/door/cwright1 is ours, tools/cwhost is not.
    const bool endsWithIt = word.size() > name.size() + 1 && word.ends_with("/" + name);
    if (endsWithIt && (word.starts_with("/usr/games/") || word.starts_with("build/") ||
                       word.find("/build/") != std::string::npos))
      return name;
  }
  return "";
}

bool IsRedirection(const std::string& word) {
  static const std::regex redirection("[0-9]*[<>].*");
  return std::regex_match(word, redirection);
}

// An option as a synopsis or a command line writes it: "[--node" and "--node=2" are
// "--node", "--drop-line]..." is "--drop-line".
std::string OptionName(std::string word) {
  word.erase(0, word.find_first_not_of('['));
  // Cutting at '=' comes before the trimming, so "[--node=N]..." loses its value and brackets
  // together.
  word = word.substr(0, word.find('='));
  while (!word.empty() && (word.back() == ']' || word.back() == '.' || word.back() == ','))
    word.pop_back();
  return word;
}

bool IsOption(const std::string& word) {
  const std::string name = OptionName(word);
  // A lone "-" and "--" are no options but plain arguments.
  return name.size() > 1 && name[0] == '-' && name != "--";
}

std::set<std::string> OptionsIn(const std::string& text) {
  // The first group asks for a line start, a blank, or one of [ | ( before the dash, so the hyphen
  // in link-program starts no option. The second group is the name, which ends before an '='.
  static const std::regex option("(^|[\\s\\[|(])(--?[A-Za-z][A-Za-z0-9-]*)");
  std::set<std::string> options;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    options.insert((*it)[2]);
  return options;
}

bool IsCommandWord(const std::string& word) {
  // The whole word must match, so a placeholder in capitals, a bracketed option and an empty
  // string are no commands.
  static const std::regex command("[a-z][a-z0-9-]*");
  return std::regex_match(word, command);
}

}  // namespace

std::string HeadingAnchor(std::string_view heading) {
  // Keeps a link's text and drops its target, which would otherwise end up in the anchor.
  static const std::regex link("!?\\[([^\\]]*)\\]\\([^)]*\\)");
  const std::string text = std::regex_replace(std::string(heading), link, "$1");
  std::string anchor;
  for (size_t at = 0; at < text.size();) {
    // Moves `at` on by one to four bytes, which is why the loop has no step of its own.
    const char32_t point = NextCodePoint(text, at);
    if (point >= 'A' && point <= 'Z') {
      anchor += static_cast<char>(point - 'A' + 'a');
    } else if ((point >= 'a' && point <= 'z') || (point >= '0' && point <= '9') || point == '-' ||
               point == '_') {
      anchor += static_cast<char>(point);
    } else if (point == ' ') {
      // Blanks are not merged: in "Größe — ×2" the dash and the sign go but both blanks stay,
      // giving "größe--2".
      anchor += '-';
    } else if (point >= 0x80 && !IsDroppedBeyondAscii(point)) {
      // The capitals lie 0x20 below their small letters, Ü (DC) to ü (FC). D7 lies in this range
      // too but was dropped by the test above.
      const bool latinCapital = point >= 0xC0 && point <= 0xDE;
      AppendUtf8(anchor, latinCapital ? point + 0x20 : point);
    }
  }
  return anchor;
}

std::vector<std::string> Anchors(const std::string& markdown) {
  std::vector<std::string> anchors;
  std::map<std::string, int> seen;
  for (const auto& [number, line] : ProseLines(markdown)) {
    if (!IsHeading(line)) continue;
    const std::string anchor = HeadingAnchor(HeadingText(line));
    // The count before this heading: 0 for the first, which stays bare, then 1 and 2 for the
    // suffixes.
    const int repeats = seen[anchor]++;
    anchors.push_back(repeats == 0 ? anchor : anchor + "-" + std::to_string(repeats));
  }
  return anchors;
}

std::vector<Link> RelativeLinks(const std::string& markdown) {
  static const std::regex scheme("[A-Za-z][A-Za-z0-9+.-]*:.*");
  std::vector<Link> links;
  for (const auto& [number, prose] : ProseLines(markdown)) {
    const std::string line = WithoutCodeSpans(prose);
    // The search goes on just behind each "](", so a picture inside a link yields two targets, the
    // picture's and the link's.
    for (size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
      size_t end = at + 2;
      // Counts parentheses so that a target such as a(b).md is not cut at its inner one. Without a
      // closing one, the target runs to the end of the line.
      for (int depth = 1; end < line.size(); ++end) {
        if (line[end] == '(') ++depth;
        if (line[end] == ')' && --depth == 0) break;
      }
      std::string target = line.substr(at + 2, end - at - 2);
      target = target.substr(0, target.find(' '));  // a title after the target
      if (target.size() >= 2 && target.front() == '<' && target.back() == '>')
        target = target.substr(1, target.size() - 2);
      if (std::regex_match(target, scheme) || target.starts_with("//")) continue;
      links.push_back({number, target});
    }
  }
  return links;
}

LinkTarget SplitTarget(const std::string& target) {
  const size_t hash = target.find('#');
  if (hash == std::string::npos) return {PercentDecoded(target), ""};
  // The split comes before the decoding, so a %23 in a file name becomes a # of the path and does
  // not start the anchor.
  return {PercentDecoded(target.substr(0, hash)), PercentDecoded(target.substr(hash + 1))};
}

std::vector<std::string> BrokenLinks(const std::filesystem::path& root,
                                     const std::filesystem::path& page) {
  namespace fs = std::filesystem;
  std::vector<std::string> broken;
  const std::string name = fs::relative(page, root).string();
  for (const Link& link : RelativeLinks(ReadHostFile(page.string()))) {
    const std::string where = name + ":" + std::to_string(link.line) + ": (" + link.target + ") ";
    const LinkTarget target = SplitTarget(link.target);
    // An empty path, as in "#part", means the page itself. Normalizing folds each ".." it can, so
    // one left at the front of `inside` shows a link that climbs out of the root.
    const fs::path file =
        target.path.empty() ? page : (page.parent_path() / target.path).lexically_normal();
    // Works on the names alone, so a file that is not there can still be named in the message.
    const std::string inside = file.lexically_relative(root).string();
    // With this argument exists reports a failed lookup as false instead of throwing.
    std::error_code error;
    if (inside.empty() || inside.starts_with("..")) {
      broken.push_back(where + "leads out of " + root.string());
    } else if (!fs::exists(file, error)) {
      broken.push_back(where + "names " + inside + ", which is not there");
    } else if (target.anchor.empty()) {
      continue;
    } else if (!fs::is_regular_file(file) || file.extension() != ".md") {
      broken.push_back(where + "names a heading of " + inside + ", which has no headings");
    } else {
      const std::vector<std::string> anchors = Anchors(ReadHostFile(file.string()));
      bool found = false;
      for (const std::string& anchor : anchors) found = found || anchor == target.anchor;
      if (!found) broken.push_back(where + "names no heading of " + inside);
    }
  }
  return broken;
}

std::vector<FencedBlock> FencedBlocks(const std::string& markdown) {
  std::vector<FencedBlock> blocks;
  bool fenced = false;
  size_t indentation = 0;
  int number = 0;
  for (const std::string& line : Lines(markdown)) {
    ++number;
    if (IsFence(line)) {
      fenced = !fenced;
      // Also set by a closing fence, which does no harm: the next opening fence sets it again
      // before a content line uses it.
      indentation = Indentation(line);
      if (fenced) blocks.push_back({number + 1, {}});
    } else if (fenced) {
      // A line indented less than its fence loses just the blanks it has.
      blocks.back().lines.push_back(line.substr(std::min(indentation, Indentation(line))));
    }
  }
  return blocks;
}

std::vector<ProgramRun> ProgramRuns(const std::string& markdown) {
  std::vector<ProgramRun> runs;
  for (const FencedBlock& block : FencedBlocks(markdown)) {
    for (size_t at = 0; at < block.lines.size(); ++at) {
      // Taken before lines are joined, so a run in a continued command is reported at the line
      // where the command begins.
      const int number = block.line + static_cast<int>(at);
      std::string line = block.lines[at];
      bool continues = false;
      std::vector<Token> tokens = ShellTokens(line, continues);
      while (continues && at + 1 < block.lines.size()) {
        // Drops the backslash and reads the joined text again from its start. Moving `at` on keeps
        // the joined line from being read as a command of its own.
        line.pop_back();
        line += " " + block.lines[++at];
        tokens = ShellTokens(line, continues);
      }
      for (size_t start = 0; start < tokens.size();) {
        size_t end = start;
        while (end < tokens.size() && !tokens[end].isOperator) ++end;
        // Words before the program (env, a prompt, an assignment) are passed over. The break below
        // makes the rest of the command arguments, even one that is itself a program's name.
        for (size_t word = start; word < end; ++word) {
          const std::string program = ProgramNamed(tokens[word].text);
          if (program.empty()) continue;
          ProgramRun run{number, program, {}};
          for (size_t arg = word + 1; arg < end; ++arg) {
            if (!IsRedirection(tokens[arg].text)) run.args.push_back(tokens[arg].text);
          }
          runs.push_back(run);
          break;
        }
        start = end + 1;
      }
    }
  }
  return runs;
}

Accepted AcceptedByHelp(const std::string& program, const std::string& help) {
  Accepted accepted;
  bool inUsage = false;
  std::string optionsOf;  // the command whose option lines these are
  for (const std::string& line : Lines(help)) {
    if (line.starts_with("Usage:")) inUsage = true;
    // A blank line ends both the usage lines and the option list of a command.
    if (line.empty()) {
      inUsage = false;
      optionsOf.clear();
      continue;
    }
    if (inUsage) {
      std::string synopsis = line.starts_with("Usage:") ? line.substr(6) : line;
      synopsis.erase(0, synopsis.find_first_not_of(' '));
      // The blank after the name keeps out a longer name that begins the same.
      if (synopsis != program && !synopsis.starts_with(program + " ")) continue;
      // Two blanks part a synopsis from its description. The indentation had to go first or it
      // would be found as the gap; options mentioned in the description are not collected.
      const size_t gap = synopsis.find("  ");
      const std::string description = gap == std::string::npos ? "" : synopsis.substr(gap);
      synopsis = synopsis.substr(0, gap);
      std::istringstream words(synopsis);
      std::string name, command;
      words >> name >> command;
      const std::set<std::string> options = OptionsIn(synopsis);
      if (IsCommandWord(command)) {
        // Adds to what earlier lines gave, and makes an entry even for a command without options,
        // so that Unaccepted knows it.
        accepted.commands[command].insert(options.begin(), options.end());
      } else {
        accepted.options.insert(options.begin(), options.end());
        if (description.find("also after a command") != std::string::npos)
          accepted.afterAnyCommand.insert(options.begin(), options.end());
      }
      continue;
    }
    static const std::regex optionsOfCommand("Options of ([a-z][a-z0-9-]*).*");
    // Takes the first option name of a line indented by exactly two blanks.
    static const std::regex optionLine("  (-[-A-Za-z0-9]+).*");
    std::smatch match;
    if (std::regex_match(line, match, optionsOfCommand)) {
      optionsOf = match[1];
    } else if (std::regex_match(line, match, optionLine)) {
      (optionsOf.empty() ? accepted.options : accepted.commands[optionsOf])
          .insert(OptionName(match[1]));
    }
  }
  return accepted;
}

std::vector<std::string> Unaccepted(const ProgramRun& run, const Accepted& accepted) {
  std::vector<std::string> problems;
  const std::string where = "line " + std::to_string(run.line) + ": " + run.program;
  std::string command;
  for (const std::string& arg : run.args) {
    if (IsOption(arg)) {
      const std::string option = OptionName(arg);
      // at() cannot throw here: `command` is set only after the check below has found it in the
      // map.
      const bool taken = command.empty() ? accepted.options.contains(option)
                                         : accepted.commands.at(command).contains(option) ||
                                               accepted.afterAnyCommand.contains(option);
      if (!taken) {
        problems.push_back(where + (command.empty() ? "" : " " + command) + " takes no " + option);
      }
    } else if (command.empty() && !accepted.commands.empty()) {
      if (!accepted.commands.contains(arg)) {
        problems.push_back(where + " has no command " + arg);
        // Without a known command there is no set to hold the remaining options against.
        return problems;
      }
      // From here on plain arguments, such as the 5 of "--minutes 5", are passed over; for a
      // program without commands they all are.
      command = arg;
    }
  }
  return problems;
}

}  // namespace cw::test
