// The README and the manual beside it (docs/*.md) as a reader follows them: every relative
// link leads to a file that is there and a heading of its page, in the source tree and as
// installed; every page is reached from the README; the recipes shown are their files; and
// every run of the programs in a shell block names only what the program's --help lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/docs/doc_links.h"
#include "tests/docs/shell_run.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = CW_SOURCE_DIR;

// README.md and docs/*.md under `root`, as paths relative to it, sorted.
std::vector<std::string> Pages(const fs::path& root) {
  // README.md is listed without a look at the disk. The folder is not searched deeper, so pages in
  // folders below docs are left out.
  std::vector<std::string> pages = {"README.md"};
  for (const auto& entry : fs::directory_iterator(root / "docs")) {
    if (entry.path().extension() == ".md")
      pages.push_back("docs/" + entry.path().filename().string());
  }
  // A directory is listed in no set order; sorting makes the lists of two trees comparable, and
  // starting at the second entry keeps README.md first.
  std::sort(pages.begin() + 1, pages.end());
  return pages;
}

std::string Read(const fs::path& file) {
  return ReadHostFile(file.string());
}

Accepted HelpOf(const std::string& program) {
  const Output help = Shell(ShellQuoted(BuiltProgram(program)) + " --help");
  // A failed run is recorded but the output is still parsed, so the checks of the caller run as
  // well.
  EXPECT_EQ(help.status, 0) << program << ": " << help.err;
  return AcceptedByHelp(program, help.out);
}

TEST(DocLinks, HeadingAnchorsFollowGitHubsRules) {
  // In "`cwhost watch` and `--host`" the backticks go, and the three dashes in a row are one from
  // the blank and two from the option. The last case covers a Latin-1 capital, letters that stay,
  // and a dash and a sign that leave their blanks behind.
  const std::pair<const char*, const char*> cases[] = {
      {"Appending (LOGNOW.TXT, DOOR.ERR)", "appending-lognowtxt-doorerr"},
      {"cwhost, a stand-in for the host game", "cwhost-a-stand-in-for-the-host-game"},
      {"A stand-alone trial: the package's trial service",
       "a-stand-alone-trial-the-packages-trial-service"},
      {"flux/bbs", "fluxbbs"},
      {"The trial from Synchronet, Mystic or ENiGMA½",
       "the-trial-from-synchronet-mystic-or-enigma"},
      {"`cwhost watch` and `--host`", "cwhost-watch-and---host"},
      {"a - b_c", "a---b_c"},
      {"See [the page](docs/page.md) now", "see-the-page-now"},
      {"Über Größe — ×2", "über-größe--2"},
  };
  for (const auto& [heading, anchor] : cases) EXPECT_EQ(HeadingAnchor(heading), anchor) << heading;
}

TEST(DocLinks, RepeatedHeadingsAreNumberedAndLinesInAFencedBlockAreNoHeadings) {
  // The level of a heading plays no part in the numbering, so #, ## and ### count as repeats of
  // one anchor. The indented fence must open and close a block like the other, and the last line
  // lacks the blank a heading needs.
  const std::string page =
      "# Notes\n## Notes\ntext\n```\n# a shell comment\n```\n  ```sh\n# another\n  ```\n"
      "### Notes ###\n#not a heading\n";
  EXPECT_EQ(Anchors(page), (std::vector<std::string>{"notes", "notes-1", "notes-2"}));
}

TEST(DocLinks, AMissingFileOrHeadingIsFoundAndCodeIsNoLink) {
  TempDir root;
  // Links upwards, within the page and to a folder; all three must resolve from docs, the page's
  // own folder, and not from the root.
  WriteHostFile(root / "docs/page.md",
                "# Page\n\n## A part\n\nBack to [the README](../README.md#title), "
                "[a part](#a-part) and [the pictures](./).\n");
  // The content is never looked at: for a picture only its being there and its extension count.
  WriteHostFile(root / "docs/pic.png", "png");
  WriteHostFile(root / "README.md",
                "# Title\n"
                "See [the page](docs/page.md), [its part](docs/page.md#a-part), [here](#title),\n"
                "[![a picture](docs/pic.png)](docs/page.md) and [the folder](docs/).\n"
                "[gone](docs/gone.md), [no such part](docs/page.md#no-part), [not here](#nowhere)\n"
                "[into a picture](docs/pic.png#top) and [out](../outside.md)\n"
                "`[in code](docs/gone.md)` and [the web](https://example.invalid/x)\n"
                "```\n[in a block](docs/gone.md)\n```\n");
  EXPECT_EQ(BrokenLinks(root.path(), root / "docs/page.md"), std::vector<std::string>{});
  const std::vector<std::string> broken = BrokenLinks(root.path(), root / "README.md");
  // Beginnings only, in the order of the links in the page; the message for a link out of the root
  // ends with the temporary folder's path, which differs from run to run.
  const char* const expected[] = {"README.md:4: (docs/gone.md) names docs/gone.md",
                                  "README.md:4: (docs/page.md#no-part) names no heading",
                                  "README.md:4: (#nowhere) names no heading",
                                  "README.md:5: (docs/pic.png#top) names a heading of docs/pic.png",
                                  "README.md:5: (../outside.md) leads out of"};
  // Must stop the test on a mismatch, as the loop below uses one index for both lists.
  ASSERT_EQ(broken.size(), std::size(expected)) << ::testing::PrintToString(broken);
  for (size_t i = 0; i < broken.size(); ++i)
    EXPECT_TRUE(broken[i].starts_with(expected[i])) << broken[i];
}

TEST(DocShellBlocks, RunsAreFoundAsTheShellSplitsThem) {
  const std::string page =
      "Prose naming cwhost --bogus is no block.\n"
      "\n"
      "```\n"
      "runuser -u bbs -- env X=/y /usr/games/cwhost create --com 1 --player 'name=`2Sir Bob' # "
      "--no\n"
      "$ CHARMWRIGHT_DRIVE_C=/srv/bbs cwsetup --node 2 \\\n"
      "    --save 2>err.log | tee --append x && build/normal/door/cwright1 LOCAL 2>&1\n"
      "tools/cwhost uses the readers; /usr/games/cwright1, the door\n"
      "ForceCommand cd /x && exec /usr/games/cwhost start \"$NODE\" 2>>/x/log\n"
      "cwhost watch 1    # node 1 of C:\\LORD\\\n"
      "cwhost watch 2 --host 'C:\\BBS\\' \\\\\n"
      "cwhost show 'C:\\LORD\\PLAYER.DAT' \\\n"
      "    1\n"
      "```\n";
  std::vector<std::string> found;
  for (const ProgramRun& run : ProgramRuns(page)) {
    // The brackets show where each argument begins and ends, so a quoted one with a blank inside
    // can be told from two.
    std::string text = std::to_string(run.line) + " " + run.program;
    for (const std::string& arg : run.args) text += " [" + arg + "]";
    found.push_back(text);
  }
  EXPECT_EQ(found, (std::vector<std::string>{
                       "4 cwhost [create] [--com] [1] [--player] [name=`2Sir Bob]",
                       "5 cwsetup [--node] [2] [--save]",
                       "5 cwright1 [LOCAL]",
                       "8 cwhost [start] [$NODE]",
                       "9 cwhost [watch] [1]",
                       "10 cwhost [watch] [2] [--host] [C:\\BBS\\] [\\]",
                       "11 cwhost [show] [C:\\LORD\\PLAYER.DAT] [1]",
                   }));
}

TEST(DocShellBlocks, TheHelpGivesEachCommandOfCwhostItsOwnOptions) {
  const Accepted cwhost = HelpOf("cwhost");
  for (const char* command : {"create", "show", "start", "watch", "link-program"})
    EXPECT_TRUE(cwhost.commands.contains(command)) << command;
  // at() throws when the command is missing, which ends the test as failed.
  EXPECT_TRUE(cwhost.commands.at("create").contains("--minutes"));
  EXPECT_TRUE(cwhost.commands.at("create").contains("--no-players"));
  // An option of link-program; finding it here would mean that one command's options had spilled
  // into another's.
  EXPECT_FALSE(cwhost.commands.at("create").contains("--force"));
  EXPECT_TRUE(cwhost.commands.at("start").contains("--module"));
  EXPECT_FALSE(cwhost.commands.at("start").contains("--minutes"));
  EXPECT_TRUE(cwhost.commands.at("link-program").contains("--force"));
  EXPECT_TRUE(cwhost.options.contains("--version"));
  EXPECT_TRUE(cwhost.afterAnyCommand.contains("-h"));
  // The pair shows the difference between the two sets: -h is taken before and after a command,
  // --version only before one.
  EXPECT_FALSE(cwhost.afterAnyCommand.contains("--version"));
  const Accepted cwsetup = HelpOf("cwsetup");
  // With no commands, Unaccepted holds every option against the one set and lets plain arguments
  // through.
  EXPECT_TRUE(cwsetup.commands.empty());
  for (const char* option : {"--node", "--irq", "--save", "--uninstall", "-h", "--version"})
    EXPECT_TRUE(cwsetup.options.contains(option)) << option;
}

TEST(DocShellBlocks, AnOptionOrCommandTheHelpDoesNotListIsFound) {
  // Each help is read once, for all the cases below.
  const std::map<std::string, Accepted> accepted = {{"cwright1", HelpOf("cwright1")},
                                                    {"cwsetup", HelpOf("cwsetup")},
                                                    {"cwhost", HelpOf("cwhost")}};
  // A line of a shell block, and what is wrong with it ("" for nothing).
  const std::pair<const char*, const char*> cases[] = {
      {"cwhost create --minutes=5 --player 'name=A' [--drop-line N=TEXT]...", ""},
      {"cwhost start 1 --help", ""},
      {"cwhost watch 1 --minutes 5", "cwhost watch takes no --minutes"},
      {"cwhost strat 1", "cwhost has no command strat"},
      {"cwhost --bogus", "cwhost takes no --bogus"},
      {"CHARMWRIGHT_DRIVE_C=/x cwsetup --node=2 --save --bogus", "cwsetup takes no --bogus"},
      {"/usr/games/cwright1 --version", ""},
      {"build/normal/door/cwright1 --local", "cwright1 takes no --local"},
  };
  for (const auto& [line, problem] : cases) {
    const std::vector<ProgramRun> runs = ProgramRuns(std::string("```\n") + line + "\n```\n");
    // Stops the test before runs[0] is read from an empty list; each case must hold exactly one
    // run.
    ASSERT_EQ(runs.size(), 1u) << line;
    const std::vector<std::string> problems = Unaccepted(runs[0], accepted.at(runs[0].program));
    if (*problem == '\0') {
      EXPECT_EQ(problems, std::vector<std::string>{}) << line;
    } else {
      ASSERT_EQ(problems.size(), 1u) << line;
      EXPECT_EQ(problems[0], std::string("line 2: ") + problem) << line;
    }
  }
}

TEST(Manual, EveryRelativeLinkLeadsToAFileAndAHeadingThatAreThere) {
  // Counts the links of all pages, because the checks in the loop would also pass if the parser
  // found none.
  size_t links = 0;
  for (const std::string& page : Pages(kSource)) {
    links += RelativeLinks(Read(kSource / page)).size();
    EXPECT_EQ(BrokenLinks(kSource, kSource / page), std::vector<std::string>{});
  }
  EXPECT_GT(links, 0u);
}

TEST(Manual, EveryLinkLeadsWhereItShouldInTheInstalledDocumentation) {
  TempDir prefix;
  // Installs just the documents' component into a temporary prefix, so the pages are checked among
  // the files a reader gets and nothing outside that folder is needed.
  const Output install =
      Shell(ShellQuoted(CW_CMAKE_COMMAND) + " --install " + ShellQuoted(CW_BINARY_DIR) +
            " --component cw_documents --prefix " + ShellQuoted(prefix.path()));
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const fs::path installed = fs::path(prefix.path()) / CW_INSTALL_DOCDIR;
  ASSERT_TRUE(fs::is_regular_file(installed / "README.md")) << install.out;
  // A page left out of the installation shows here, even when no other page links to it.
  EXPECT_EQ(Pages(installed), Pages(kSource));
  // The installed folder is the root now, so a link to a source file that is not installed counts
  // as broken although it works in the source tree.
  for (const std::string& page : Pages(installed))
    EXPECT_EQ(BrokenLinks(installed, installed / page), std::vector<std::string>{});
}

TEST(Manual, EveryPageOfTheManualIsLinkedFromTheReadme) {
  std::vector<std::string> linked;
  // The README lies at the root, so its targets are already relative to it, as the names from
  // Pages are. Dropping the anchor and normalizing let "./docs/a.md#part" count as a link to
  // docs/a.md.
  for (const Link& link : RelativeLinks(Read(kSource / "README.md")))
    linked.push_back(fs::path(SplitTarget(link.target).path).lexically_normal().string());
  for (const std::string& page : Pages(kSource)) {
    // The README need not link to itself. The others must be linked from it directly; a link from
    // another page is not enough.
    if (page == "README.md") continue;
    EXPECT_NE(std::find(linked.begin(), linked.end(), page), linked.end()) << page;
  }
}

// A recipe file linked from a page is shown in the next fenced block, as it is.
TEST(Manual, EachRecipeShownIsItsFile) {
  const fs::path recipes = kSource / "docs/recipes";
  size_t shown = 0;
  for (const std::string& page : Pages(kSource)) {
    const std::string text = Read(kSource / page);
    const std::vector<FencedBlock> blocks = FencedBlocks(text);
    for (const Link& link : RelativeLinks(text)) {
      // Resolved from the page's folder as BrokenLinks does it, so the same link names the same
      // file in both.
      const fs::path file =
          ((kSource / page).parent_path() / SplitTarget(link.target).path).lexically_normal();
      // Keeps links to files directly in the recipes folder; one to the folder itself is no
      // recipe.
      if (file.parent_path() != recipes || !fs::is_regular_file(file)) continue;
      // Both numbers count lines of the same text from 1, and the blocks are in page order, so the
      // first one past the link is the one that shows it.
      const auto block = std::find_if(blocks.begin(), blocks.end(),
                                      [&](const FencedBlock& b) { return b.line > link.line; });
      // Must stop here, since `block` is dereferenced next.
      ASSERT_NE(block, blocks.end()) << page << ":" << link.line << ": " << link.target;
      std::string copy;
      // Each line gets its newline back, so the recipe file has to end with one, and the
      // comparison covers blanks and empty lines too.
      for (const std::string& line : block->lines) copy += line + "\n";
      EXPECT_EQ(copy, Read(file)) << page << ":" << block->line << ": " << link.target;
      ++shown;
    }
  }
  // Fails when no page links to a recipe, since the loop would then have compared nothing.
  EXPECT_GT(shown, 0u);
}

TEST(Manual, EveryRunOfTheProgramsInAShellBlockNamesOnlyWhatItsHelpLists) {
  std::map<std::string, Accepted> accepted;
  std::map<std::string, int> runs;
  for (const char* program : {"cwright1", "cwsetup", "cwhost"}) {
    accepted[program] = HelpOf(program);
    // The zero makes an entry for a program that no page runs; without it the last loop would not
    // see that program and would pass.
    runs[program] = 0;
  }
  for (const std::string& page : Pages(kSource)) {
    for (const ProgramRun& run : ProgramRuns(Read(kSource / page))) {
      ++runs[run.program];
      // Each problem is reported as a failure of its own and the loop goes on, so one run of the
      // test lists them all. at() finds its entry because ProgramRuns yields just these three
      // names.
      for (const std::string& problem : Unaccepted(run, accepted.at(run.program)))
        ADD_FAILURE() << page << ", " << problem;
    }
  }
  for (const auto& [program, count] : runs) EXPECT_GT(count, 0) << program << " is run nowhere";
}

}  // namespace
}  // namespace cw::test
