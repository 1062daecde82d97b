// Each program's exit statuses are one list in its source, which its --help prints; its
// manual page and its table in the manual (docs/programs.md) must give the same statuses with
// the same meanings. And every manual page renders without a markup warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/docs/shell_run.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

const std::string kSource = CW_SOURCE_DIR;

// A status ("0", "128+N") and its meaning, blanks collapsed.
using Rows = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Collapsed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// "Exit status:", then "  <status>  <meaning>" with the meaning's further lines indented.
Rows HelpRows(const std::string& help) {
  Rows rows;
  bool in = false;
  for (const std::string& line : Lines(help)) {
    if (line == "Exit status:") {
      in = true;
    } else if (in && line.empty()) {
      break;
    } else if (in && line.size() > 3 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
      const size_t space = line.find(' ', 2);
      rows.push_back({line.substr(2, space - 2), line.substr(space)});
    } else if (in && !rows.empty()) {
      rows.back().second += " " + line;
    }
  }
  for (auto& row : rows) row.second = Collapsed(row.second);
  return rows;
}

// The page's EXIT STATUS section: ".TP", ".B <status>", then the meaning's text lines.
Rows ManRows(const std::string& page) {
  Rows rows;
  bool in = false;
  bool tag = false;
  for (std::string line : Lines(page)) {
    if (line.starts_with(".SH")) {
      if (in) break;
      in = line == ".SH EXIT STATUS";
    } else if (!in) {
      continue;
    } else if (line == ".TP") {
      tag = true;
    } else if (tag) {
      EXPECT_TRUE(line.starts_with(".B ")) << line;
      std::string status = line.substr(3);
      Replace(status, "\\-", "-");
      rows.push_back({status, ""});
      tag = false;
    } else if (line.starts_with(".")) {
      break;  // the text after the list
    } else if (!rows.empty()) {
      rows.back().second += " " + line;
    }
  }
  for (auto& row : rows) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\-", "-"},
                                   {"\\e", "\\"},
                                   {"\\(aq", "'"},
                                   {"\\&", ""}})
      Replace(row.second, from, to);
    row.second = Collapsed(row.second);
  }
  return rows;
}

// The first table after `heading` whose first column is headed "Status" or "Exit status":
// its first two columns, backticks taken out.
Rows TableRows(const std::string& page, const std::string& heading) {
  Rows rows;
  const std::vector<std::string> lines = Lines(page);
  size_t at = 0;
  while (at < lines.size() && lines[at] != heading) ++at;
  EXPECT_LT(at, lines.size()) << heading;
  while (at < lines.size() && !lines[at].starts_with("| Status |") &&
         !lines[at].starts_with("| Exit status |"))
    ++at;
  for (at += 2; at < lines.size() && lines[at].starts_with("|"); ++at) {
    std::string line = lines[at];
    Replace(line, "`", "");
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Collapsed(cell));
    if (cells.size() >= 2) rows.push_back({cells[0], cells[1]});
  }
  return rows;
}

// The manual page of `program` in docs/man, whatever its section.
std::string ManPage(const std::string& program) {
  for (const auto& entry : std::filesystem::directory_iterator(kSource + "/docs/man")) {
    if (entry.path().stem() == program) return entry.path().string();
  }
  ADD_FAILURE() << "no manual page for " << program;
  return "";
}

struct Program {
  const char* name;
  const char* heading;  // of its exit statuses in docs/programs.md
};

const Program kPrograms[] = {
    {"cwright1", "### Ways out and exit status"},
    {"cwsetup", "### Exit status of cwsetup"},
    {"cwhost", "### Exit status of cwhost"},
};

TEST(Docs, EachProgramsHelpManualPageAndManualTableGiveTheSameExitStatuses) {
  const std::string manual = ReadHostFile(kSource + "/docs/programs.md");
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    for (const char* help : {"--help", "-h"}) {
      const Output run = Shell(ShellQuoted(BuiltProgram(program.name)) + " " + help);
      EXPECT_EQ(run.status, 0) << help;
      const Rows fromHelp = HelpRows(run.out);
      EXPECT_GE(fromHelp.size(), 4u) << run.out;
      EXPECT_EQ(ManRows(ReadHostFile(ManPage(program.name))), fromHelp);
      EXPECT_EQ(TableRows(manual, program.heading), fromHelp);
    }
  }
}

TEST(Docs, EveryManualPageRendersWithoutAWarningAndWithItsBlanks) {
  for (const Program& program : kPrograms) {
    const std::string page = ManPage(program.name);
    const Output warnings = Shell("groff -ww -mandoc -Tutf8 -z " + ShellQuoted(page));
    EXPECT_EQ(warnings.status, 0) << page;
    EXPECT_EQ(warnings.err, "") << page;
    // Rendered plain: two bracketed options run together ("[--modulen][--hostdir]") are
    // markup that lost its blanks.
    const Output text =
        Shell("MANWIDTH=200 groff -mandoc -Tutf8 -P-cbou -rLL=200n " + ShellQuoted(page));
    EXPECT_EQ(text.status, 0) << page;
    EXPECT_EQ(text.out.find("]["), std::string::npos) << page << "\n" << text.out;
    if (std::string(program.name) == "cwhost") {
      EXPECT_NE(text.out.find("start node [--module n] [--host dir]\n"), std::string::npos)
          << text.out;
    }
  }
}

}  // namespace
}  // namespace cw::test
