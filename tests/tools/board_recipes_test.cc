// The README's recipes for putting the door on a board, read from the files under
// docs/recipes/ that the README shows: each is parsed as its board parses it (TOML for
// flux/bbs, JSON for ENiGMA½'s HJSON, SCFG's fields for Synchronet), and the command it
// gives is run as the board runs it, with the caller on its standard input and output, on a
// node made by cwhost and installed by cwsetup. The recipes' paths stand for this test's
// directory and the built programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

const std::string kRecipes = std::string(CW_SOURCE_DIR) + "/docs/recipes/";
constexpr char kPython[] = "/usr/bin/python3";

std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What `script` prints, run by the system's python3 with `file` as its argument; fails the
// test when it does not end with status 0.
std::string Python(const std::string& script, const std::string& file) {
  const std::string command =
      std::string(kPython) + " -c " + ShellQuoted(script) + " " + ShellQuoted(file) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file << ":\n" << output;
  return output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A recipe file of "Field: value" lines (# begins a comment line).
std::map<std::string, std::string> Fields(const std::string& file) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : Lines(ReadHostFile(file))) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(": ");
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return fields;
}

class BoardRecipe : public ::testing::Test {
 protected:
  BoardRecipe() {
    // What cwsetup does once per node on the board: save and install.
    RunOptions setup;
    setup.args = {"--save", "--install"};
    setup.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
    setup.errors = ErrorsTo::kCapture;
    ProgramRun cwsetup(BuiltProgram("cwsetup"), setup);
    EXPECT_EQ(cwsetup.Wait(10), 0) << cwsetup.errorOutput();
  }

  // `text` with the recipe's paths put where this test has them.
  std::string Here(std::string text) const {
    const std::pair<std::string, std::string> paths[] = {
        {"/var/games/charmwright", node.root()},
        {"/srv/bbs", node.root()},
        {"/srv/flux/dos/c", node.root()},
        {"/usr/games/cwhost", BuiltProgram("cwhost")},
        {"/usr/games/cwright1", BuiltProgram("cwright1")},
    };
    for (const auto& [from, to] : paths) {
      for (size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    }
    return text;
  }

  // Runs `words` (a program and its arguments) as a board runs a native door: the caller on
  // its standard input and output, `env` added, in `cwd`; the caller leaves at the main menu.
  void PlaysTheTitle(const std::vector<std::string>& words,
                     const std::map<std::string, std::string>& env, const std::string& cwd) {
    ASSERT_FALSE(words.empty());
    RunOptions options;
    options.args.assign(words.begin() + 1, words.end());
    options.env = env;
    options.cwd = cwd;
    options.line = LineOn::kStdio;
    options.lineVariable = "";  // the recipe names the line
    options.errors = ErrorsTo::kCapture;
    options.faketime = kFastClock;
    ProgramRun run(words[0], options);
    ASSERT_TRUE(run.WaitForLine("  > ")) << run.errorOutput() << Printable(run.lineOutput());
    EXPECT_NE(run.lineOutput().find("Charmwright"), std::string::npos);
    run.SendLine("R\r");
    ASSERT_TRUE(run.WaitForLine("Entering the 'Other Places' Square")) << run.errorOutput();
    EXPECT_EQ(run.Wait(10), 0) << run.errorOutput();
  }

  HostNode node;
};

TEST_F(BoardRecipe, FluxBbsMapsTheProgramNameInValidTomlToAWrapperThatRunsTheDoor) {
  ASSERT_EQ(::access(kPython, X_OK), 0) << "install python3-toml (scripts/test does)";
  const std::string mapped = Python(
      "import sys, toml\n"
      "native = toml.load(sys.argv[1])['dos']['native']\n"
      "print(native['CWRIGHT1.EXE'])\n"
      "assert list(native) == ['CWRIGHT1.EXE'], native\n",
      kRecipes + "flux-bbs.toml");
  EXPECT_EQ(mapped, "/usr/local/bin/cwright1-flux\n");
  // The wrapper, as installed there, with the arguments of the DOS command line.
  TempDir bin;
  const std::string wrapper = bin / "cwright1-flux";
  WriteHostFile(wrapper, Here(ReadHostFile(kRecipes + "cwright1-flux")));
  ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);
  PlaysTheTitle({wrapper, "/CPC:\\LORD\\IGM", "/N1"}, {}, node.root());
}

TEST_F(BoardRecipe, ANativeHostRunsTheRegisteredLineInItsEnvironment) {
  std::map<std::string, std::string> env;
  for (const std::string& line : Lines(Here(ReadHostFile(kRecipes + "native-host.env")))) {
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  RunOptions link;
  link.args = {"link-program", "C:\\LORD\\IGM\\"};
  link.env = env;
  link.lineVariable = "";
  link.errors = ErrorsTo::kCapture;
  ProgramRun cwhost(BuiltProgram("cwhost"), link);
  ASSERT_EQ(cwhost.Wait(10), 0) << cwhost.errorOutput();
  // The line cwsetup registered, as the host executes it.
  const std::vector<std::string> registered = Words(Lines(node.Read("3RDPARTY.DAT")).at(0));
  ASSERT_EQ(registered.at(0), "C:\\LORD\\IGM\\CWRIGHT1.EXE");
  PlaysTheTitle({node.Host("IGM/CWRIGHT1.EXE"), registered.at(1), "/N1"}, env, node.root());
}

TEST_F(BoardRecipe, SynchronetRunsTheNativeCommandLineWithStandardInputAndOutput) {
  const std::map<std::string, std::string> fields = Fields(kRecipes + "synchronet.txt");
  EXPECT_EQ(fields.at("Native Executable/Script"), "Yes");
  EXPECT_EQ(fields.at("I/O Method"), "Standard");
  EXPECT_EQ(fields.at("BBS Drop File Type"), "None");
  EXPECT_LE(fields.at("Internal Code").size(), 8u);
  std::string command = fields.at("Command Line");
  command.replace(command.find("%#"), 2, "1");  // the node number
  PlaysTheTitle(Words(Here(command)), {}, Here(fields.at("Start-up Directory")));
}

TEST_F(BoardRecipe, MysticRunsTheDoorCommandsData) {
  const std::map<std::string, std::string> fields = Fields(kRecipes + "mystic.txt");
  EXPECT_EQ(fields.at("Command"), "DD");
  std::string data = fields.at("Data");
  data.replace(data.find("%N"), 2, "1");
  PlaysTheTitle(Words(Here(data)), {}, node.root());
}

TEST_F(BoardRecipe, EnigmaRunsTheAbracadabraEntryWithItsEnvironmentInItsDirectory) {
  ASSERT_EQ(::access(kPython, X_OK), 0) << "install python3 (scripts/test does)";
  // HJSON reads JSON: the entry is written in the JSON that both read.
  const std::vector<std::string> entry = Lines(
      Python("import sys, json\n"
             "menu = json.load(open(sys.argv[1]))\n"
             "door = menu['doorCharmwright']\n"
             "assert door['module'] == 'abracadabra', door\n"
             "c = door['config']\n"
             "assert c['io'] == 'stdio' and isinstance(c['nodeMax'], int) and c['nodeMax'] > 0, c\n"
             "print(c['cwd'])\n"
             "print('\\t'.join([c['cmd']] + c['args']))\n"
             "for k, v in c['env'].items(): print(k + '=' + v)\n",
             kRecipes + "enigma.hjson"));
  ASSERT_GE(entry.size(), 2u);
  std::map<std::string, std::string> env;
  for (size_t i = 2; i < entry.size(); ++i) {
    const size_t equals = entry[i].find('=');
    env[entry[i].substr(0, equals)] = Here(entry[i].substr(equals + 1));
  }
  EXPECT_EQ(env.at("CHARMWRIGHT_COM1"), "stdio");
  std::vector<std::string> words;
  std::istringstream command(entry[1]);
  for (std::string word; std::getline(command, word, '\t');)
    words.push_back(word == "{node}" ? "1" : Here(word));
  PlaysTheTitle(words, env, Here(entry[0]));
}

}  // namespace
}  // namespace cw::test
