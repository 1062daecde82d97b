// cwhost, the host stand-in, run as the built program over a temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/posix/posix_file_system.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

using test::ReadHostFile;

// What one run of the program gave. A status of -1 means that the pipe could not be opened or the
// shell did not end normally; it cannot be mistaken for an exit status, which lies between 0 and
// 255.
struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

// Within single quotes the shell takes every character literally, so backquotes, backslashes, line
// breaks and an empty argument arrive as given. A single quote cannot stand inside them: it closes
// the quotes, adds an escaped quote and opens them again, so it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// googletest builds a new fixture for each test, so each starts with its own directory as drive C.
// What cwhost writes to C:\LORD\PLAYER.DAT the test finds as LORD/PLAYER.DAT under dir, or reads
// by its DOS path through files.
class CwhostTest : public ::testing::Test {
 protected:
  // Set in the test's own process before any Run, because the shell and cwhost inherit their
  // environment from it.
  void SetUp() override { ::setenv("CHARMWRIGHT_DRIVE_C", dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("CHARMWRIGHT_DRIVE_C"); }

  // `redirect` sends standard output elsewhere (" >/dev/full"); standard error stays.
  Outcome Run(const std::vector<std::string>& args, const std::string& redirect = "") {
    std::string command = ShellQuoted(test::BuiltProgram("cwhost"));
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    // The order of the redirections matters: standard error is first joined to the pipe, and only
    // then is standard output moved elsewhere. The other way round, both would go to /dev/full and
    // the error message would never reach the test.
    FILE* pipe = ::popen((command + " 2>&1" + redirect).c_str(), "r");
    if (pipe == nullptr) return {-1, "popen failed"};
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // Closed only after reading to the end of the output, so a long report cannot fill the pipe
    // and leave the program blocked. pclose waits for the shell and hands over its wait status,
    // which still has to be decoded.
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  // The door's own start-up reads of node `node`.
  HostData ReadAsTheDoor(int16_t node) {
    HostData host;
    ReadNodeConfig(files, host.config, "C:\\LORD\\IGM\\IGM" + std::to_string(node) + ".DAT");
    AccessDropFile(files, host, 0, node, 0);
    // 30 is also what ReadPlayerRecord returns below for a record that is in the file. This is an
    // EXPECT because googletest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(AccessPlayerRecord(files, host, 2), 30);
    return host;
  }

  test::TempDir dir;
  PosixFileSystem files;
};

TEST_F(CwhostTest, CreatesAHostDirectoryTheDoorReads) {
  const Outcome outcome =
      Run({"create",
           "--node",
           "2",
           "--com",
           "1",
           "--baud=19200",
           "--locked",
           "38400",
           "--minutes",
           "45",
           "--fairy",
           "yes",
           "--first",
           "Bob",
           "--last",
           "Smith",
           "--record",
           "1",
           "--player",
           "name=Other",
           "--player",
           "name=`2Sir `0Bob,level=3,sex=5,charm=10,gold=2000000000,horse=1,carried214[6]=9"});
  // Nothing below means anything if create failed, so the test stops here and prints what the
  // program said.
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("wrote " + dir.path() + "/LORD/PLAYER.DAT (2 records)"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(ReadHostFile(dir / "LORD/IGM/IGM2.DAT"), "C:\\LORD\\\r\nC:\\LORD\\IGM\\\r\n0\r\n");
  EXPECT_EQ(ReadHostFile(dir / "LORD/INFO.2"),
            "1\r\n3\r\nYES\r\nFAIRY YES\r\n45\r\n\r\nBob\r\nSmith\r\n1\r\n19200\r\n38400\r\n"
            "\r\n\r\n\r\n");

  const HostData host = ReadAsTheDoor(2);
  EXPECT_EQ(host.drop.recordNumber, 2);
  EXPECT_TRUE(host.drop.fairy);
  EXPECT_EQ(host.drop.minutesLeft, 45);
  EXPECT_EQ(host.drop.comPort, 1);
  EXPECT_EQ(host.drop.lockedBaudRate, 38400);
  // Each backquote and the character after it are dropped for the derived name: the 11 characters
  // of `2Sir `0Bob leave the 7 of Sir Bob. The stored name keeps them.
  EXPECT_EQ(host.PlayerName, "Sir Bob");
  EXPECT_EQ(host.player.name, FixedWidth("`2Sir `0Bob", 20));
  EXPECT_EQ(host.player.level, 3);
  EXPECT_EQ(host.player.sex, 5);
  EXPECT_EQ(host.player.charm, 10);
  // Far beyond 16 bits but still below 2147483647, so a value narrowed on its way through the file
  // would show here.
  EXPECT_EQ(host.player.gold, 2000000000);
  EXPECT_EQ(host.player.horse, 1);
  EXPECT_EQ(host.player.carried214[6], 9);
  EXPECT_EQ(host.player.weapon, FixedWidth("Stick", 20));  // not given: the default
}

TEST_F(CwhostTest, TakesPlayersFromADescriptionFileAndDropLinesAsGiven) {
  // A line starting with # is skipped and blank lines part the players; two in a row do not make
  // an empty player, as the read of record 3 below shows. The comma stays in the name here,
  // whereas --player splits its fields at commas. The last line ends in CR LF, the others in LF
  // alone.
  test::WriteHostFile(dir / "players.txt",
                      "# two players\nname=Comma, the Bard\nlevel=2\n\n\nname=  Spaced\r\n");
  const Outcome outcome = Run({"create", "--players", "C:\\PLAYERS.TXT", "--no-config",
                               "--drop-line", "15=extra", "--drop-line", "2=two"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_FALSE(test::HostFileExists(dir / "LORD/IGM/IGM1.DAT"));
  EXPECT_EQ(ReadHostFile(dir / "LORD/INFO.1"),
            "0\r\ntwo\r\nYES\r\nFAIRY NO\r\n30\r\n\r\nTest\r\nPlayer\r\n0\r\n2400\r\n0\r\n"
            "\r\n\r\n\r\nextra\r\n");
  PlayerRecord second;
  EXPECT_EQ(ReadPlayerRecord(files, "C:\\LORD\\PLAYER.DAT", 2, second), 30);
  EXPECT_EQ(DerivePlayerName(second.name), "Spaced");
  PlayerRecord first;
  EXPECT_EQ(ReadPlayerRecord(files, "C:\\LORD\\PLAYER.DAT", 1, first), 30);
  EXPECT_EQ(first.name, FixedWidth("Comma, the Bard", 20));
  EXPECT_EQ(first.level, 2);
  // One past the last record gives 32 instead of 30, which proves that the file holds just two
  // players. The variable is reused only after its own checks are done.
  EXPECT_EQ(ReadPlayerRecord(files, "C:\\LORD\\PLAYER.DAT", 3, first), 32);
}

TEST_F(CwhostTest, ShowsARecordFieldByField) {
  // The weapon typed in UTF-8: its a-umlaut is stored as code page 437's byte 0x84.
  ASSERT_EQ(
      Run({"create", "--player", "name=`2Sir Bob,charm=10,weapon=\xC3\xA4\x1B[2J\\\""}).status, 0);
  const Outcome outcome = Run({"show", "c:\\lord\\player.dat", "1"});
  EXPECT_EQ(outcome.status, 0);
  // The number before each field is its byte offset in the record. In the weapon, the escape byte
  // comes out as the four characters \x1B, and the backslash and the quote each get a backslash
  // before them, so the closing quote stays unmistakable.
  for (const char* line :
       {"c:\\lord\\player.dat: 1 record of 236 bytes\n", "record 1 (drop-file line 1: 0)\n",
        "    0  name           \"`2Sir Bob\"  shown as \"Sir Bob\"\n", "  121  charm          10\n",
        // code page 437 as UTF-8, no control byte reaching the terminal
        "   82  weapon         \"\xC3\xA4\\x1B[2J\\\\\\\"\"\n"}) {
    EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\nin\n" << outcome.output;
  }
}

TEST_F(CwhostTest, FailuresSayWhatAndEndWithAStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 is for a command line that cannot be accepted, 1 for a file that cannot be read, 125
  // for mistakes in start. Messages are matched in part: the one for NONE.TXT takes two rows
  // because the path between its halves changes with the temporary directory. Limits are tested
  // just beyond the edge: 256 for a field ending at 255, 21 characters for a name of 20.
  const Case cases[] = {
      {{}, 2, "cwhost: no command"},
      {{"frob"}, 2, "cwhost: unknown command 'frob'"},
      {{"create", "--nope"}, 2, "unknown option '--nope'"},
      {{"create", "--minutes"}, 2, "--minutes needs a value"},
      {{"create", "--minutes", "lots"}, 2, "--minutes takes a whole number from -32768 to 32767"},
      {{"create", "--player", "nam=x"}, 2, "unknown player field 'nam'"},
      {{"create", "--player", "sex=256"}, 2, "player field sex takes a whole number from 0 to 255"},
      {{"create", "--player", "name=123456789012345678901"}, 2, "holds at most 20 characters"},
      {{"create", "--fairy", "maybe"}, 2, "--fairy takes yes or no"},
      {{"create", "--host", "C:\\A-VERY-LONG-HOST-DIRECTORY\\NAME\\"}, 2, "longer than the 31"},
      {{"create", "--players", "C:\\NONE.TXT"}, 1, "cwhost: \"C:\\NONE.TXT\" ("},
      {{"create", "--players", "C:\\NONE.TXT"}, 1, "): File not found (error 53): No such file"},
      {{"show", "C:\\LORD\\PLAYER.DAT"}, 1, "\"C:\\LORD\\PLAYER.DAT\" ("},
      {{"show", "C:\\LORD\\PLAYER.DAT"}, 1, "/LORD): Path not found (error 76): No such file"},
      {{"show"}, 2, "show takes FILE [RECORD]"},
      {{"watch"}, 2, "watch takes NODE [--host DIR]"},
      {{"watch", "100"}, 2, "NODE takes a whole number from 0 to 99"},
      {{"watch", "1", "--follow"}, 2, "unknown option '--follow' of watch"},
      // A text the DOS host could not read as it was meant.
      {{"create", "--player", "name=Zo\xE2\x82\xAC"},
       2,
       "cwhost: player field name: 'Zo\xE2\x82\xAC' holds '\xE2\x82\xAC', which code page 437 "
       "does not have"},
      {{"create", "--last", "Zo\xEB"},
       2,
       "cwhost: --last: 'Zo\\xeb' holds a byte that is not UTF-8"},
      // A value that is one line of a host file cannot hold a line break: it would split
      // that line in two and move every line after it.
      {{"create", "--first", "Bob\r\nX"},
       2,
       "cwhost: --first: 'Bob\\x0d\\x0aX' holds a line break"},
      {{"create", "--last", "Bob\rX"}, 2, "cwhost: --last: 'Bob\\x0dX' holds a line break"},
      {{"create", "--irq", "0\n9"}, 2, "cwhost: --irq: '0\\x0a9' holds a line break"},
      {{"create", "--drop-line", "5=1\r\n2"}, 2, "cwhost: --drop-line: '5=1\\x0d\\x0a2' holds"},
      {{"create", "--host", "C:\\LORD\nX\\"}, 2, "cwhost: --host: 'C:\\LORD\\x0aX\\' holds"},
      {{"create", "--module", "C:\\LORD\\IGM\\\r"}, 2, "cwhost: --module: 'C:\\LORD\\IGM\\\\x0d'"},
      // An empty directory (a script's unset variable) is not taken as "\", the root of the
      // machine, where the drop file and the players would go.
      {{"create", "--host", "", "--no-drop", "--no-players"}, 2, "cwhost: --host is empty"},
      {{"create", "--module=  ", "--no-config"}, 2, "cwhost: --module is empty"},
      // start's own mistakes carry the program's name too, and are start's failure.
      {{"start", "--bogus", "1"}, 125, "cwhost: unknown option '--bogus' of start"},
      {{"start"}, 125, "cwhost: start takes NODE [--module N] [--host DIR]"},
      // What the command line holds reaches the report escaped, never as a control sequence.
      {{"frob\x1b[2J"}, 2, "cwhost: unknown command 'frob\\x1b[2J'"},
      {{"frob\ncwhost: forged"}, 2, "cwhost: unknown command 'frob\\x0acwhost: forged'"},
      {{"show", "C:\\LORD\\PLAYER.DAT", "1\n2"},
       2,
       "RECORD takes a whole number from 1 to 32767, not '1\\x0a2'"},
      {{"show", "C:\\LORD\\\x1b]0;X\a"}, 1, "C:\\LORD\\\\x1b]0;X\\x07"},
  };
  for (const Case& c : cases) {
    // All cases share one directory. The show rows expect error 76, path not found, and so depend
    // on no earlier row having created LORD.
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos) << outcome.output;
  }
  EXPECT_FALSE(test::HostFileExists(dir / "LORD"));  // nothing was written by any of them
}

TEST_F(CwhostTest, WhatACommandPrintsCannotBeLostUnnoticed) {
  // What create, show and link-program print is all a script gets of them: on a full disk
  // it is a failure.
  const std::vector<std::string> commands[] = {
      {"create"}, {"show", "C:\\LORD\\PLAYER.DAT"}, {"link-program"}};
  // The order matters: create fails here only in printing its report, after writing its files.
  // show then finds PLAYER.DAT and fails on its output too, rather than on a missing file.
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    const Outcome outcome = Run(args, " >/dev/full");
    EXPECT_EQ(outcome.status, 1);
    // Compared whole, so neither a part of the report nor a second message may appear beside the
    // error.
    EXPECT_EQ(outcome.output, "cwhost: cannot write to standard output: No space left on device\n");
  }
}

TEST_F(CwhostTest, ShowRefusesARecordOutsideTheFile) {
  // Without --player, create writes a single default record, so record 2 is the first one outside
  // the file.
  ASSERT_EQ(Run({"create"}).status, 0);
  const Outcome outcome = Run({"show", "C:\\LORD\\PLAYER.DAT", "2"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.output.find("record 2 is outside C:\\LORD\\PLAYER.DAT (1 record)"),
            std::string::npos)
      << outcome.output;
}

TEST_F(CwhostTest, HelpTellsTheCommandsWhereverItIsAskedFor) {
  const std::vector<std::string> asked[] = {{"--help"},
                                            {"-h"},
                                            {"start", "--help"},
                                            {"start", "1", "-h"},
                                            {"create", "-h"},
                                            {"show", "--help"},
                                            {"link-program", "-h"}};
  for (const std::vector<std::string>& args : asked) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << args.back();
    EXPECT_NE(outcome.output.find("cwhost create [OPTION...]"), std::string::npos);
    EXPECT_NE(outcome.output.find("cwhost show FILE [RECORD]"), std::string::npos);
    EXPECT_NE(outcome.output.find("\nExit status:\n  0"), std::string::npos) << outcome.output;
  }
  // Help asked for after create must win over the command itself, which would otherwise have
  // written its files.
  EXPECT_FALSE(test::HostFileExists(dir / "LORD"));
}

// Names typed on a Linux terminal are UTF-8; the DOS host reads code page 437: cwhost stores
// them so, and shows them back as UTF-8.
TEST_F(CwhostTest, NamesGivenInUtf8AreStoredInCodePage437AndShownInUtf8) {
  ASSERT_EQ(Run({"create", "--player", "name=Sir Zo\xC3\xAB,armour=\xE2\x95\x94Ma\xC3\xAFl",
                 "--first", "Zo\xC3\xAB", "--last", "M\xC3\xBCller"})
                .status,
            0);
  PlayerRecord player;
  ASSERT_EQ(ReadPlayerRecord(files, "C:\\LORD\\PLAYER.DAT", 1, player), 30);
  // Each accented letter shrinks from two UTF-8 bytes to one: ë becomes 0x89 here, and in the
  // armour ï becomes 0x8B and the three-byte box corner 0xC9. Comparing with FixedWidth checks the
  // stored bytes as well as the full width of 20.
  EXPECT_EQ(player.name, FixedWidth("Sir Zo\x89", 20));
  EXPECT_EQ(player.armour, FixedWidth("\xC9Ma\x8Bl", 20));
  const std::string drop = ReadHostFile(dir / "LORD/INFO.1");
  // The drop file is converted as well, with ü as 0x81. The surrounding line ends make sure that
  // both names fill their lines completely.
  EXPECT_NE(drop.find("\r\nZo\x89\r\nM\x81ller\r\n"), std::string::npos);
  const Outcome shown = Run({"show", "C:\\LORD\\PLAYER.DAT", "1"});
  EXPECT_NE(shown.output.find("name           \"Sir Zo\xC3\xAB\"  shown as \"Sir Zo\xC3\xAB\""),
            std::string::npos)
      << shown.output;
  // 20 characters fit, however many bytes their UTF-8 takes.
  EXPECT_EQ(Run({"create", "--player",
                 "name=" + std::string(10, 'a') + "\xC3\xAB\xC3\xAB" + std::string(8, 'b')})
                .status,
            0);
}

}  // namespace
}  // namespace cw
