// The README's SSH recipe, end to end: a real sshd with Debian's default settings and the
// package's Match block, in a scratch root where the package's postinst made the account
// charmwright (tests/tools/ssh_recipe_server), and a caller with a real `ssh -tt` client who
// logs in with a key and plays a visit through the forced `cwhost start` on stdio; the
// report of the visit is kept in the log the README names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "door/hostdata/player_record.h"
#include "tests/support/adventure_texts.h"
#include "tests/support/built_program.h"
#include "tests/support/caller.h"
#include "tests/support/printable.h"
#include "tests/support/program_run.h"
#include "tests/support/saving_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

constexpr char kSshd[] = "/usr/sbin/sshd";
constexpr char kSsh[] = "/usr/bin/ssh";
constexpr char kKeygen[] = "/usr/bin/ssh-keygen";
constexpr char kHome[] = "/var/games/charmwright";

// A loopback port that nothing listens on now.
int SparePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (probe >= 0) ::close(probe);
    return -1;
  }
  ::close(probe);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected =
      probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (probe >= 0) ::close(probe);
  return connected;
}

// ssh-keygen's key pair at `path` (the public key at path.pub); the run's status.
int MakeKey(const std::string& path) {
  RunOptions keygen;
  keygen.args = {"-q", "-t", "ed25519", "-N", "", "-C", "charmwright test", "-f", path};
  keygen.lineVariable = "";
  keygen.errors = ErrorsTo::kCapture;
  ProgramRun run(kKeygen, keygen);
  return run.Wait(30);
}

// The parameter: sshd's settings besides Debian's defaults. Debian's sshd checks accounts
// through PAM, which lets a key in even where the password field is locked ("!"); a board
// that turns PAM off gets sshd's own check, which refuses a locked account and takes the
// package's "*".
class SshRecipe : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SshRecipe, ACallerWithARealSshClientPlaysAVisitThroughTheForcedCwhostStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the scratch root's account and sshd";
  ASSERT_EQ(::access(kSshd, X_OK), 0) << "install openssh-server (scripts/test does)";
  ASSERT_EQ(::access(kSsh, X_OK), 0) << "install openssh-client (scripts/test does)";

  TempDir keys;
  ASSERT_EQ(MakeKey(keys / "host_key"), 0);
  ASSERT_EQ(MakeKey(keys / "caller_key"), 0);
  TempDir scratch;
  const int port = SparePort();
  ASSERT_GT(port, 0);

  // The board: sshd in a scratch root (a namespace of its own) on the machine's loopback.
  RunOptions board;
  board.args = {scratch / "root",
                "--",
                CW_SOURCE_DIR "/tests/tools/ssh_recipe_server",
                CW_SOURCE_DIR,
                CW_BINARY_DIR,
                std::to_string(port),
                keys / "host_key",
                keys / "caller_key.pub",
                "name=`2Sir `0Bob,charm=10,strength=10"};
  for (const std::string& option : GetParam()) board.args.push_back(option);
  board.lineVariable = "";
  board.errors = ErrorsTo::kCapture;
  ProgramRun sshd(CW_SOURCE_DIR "/tests/support/scratch-root", board);
  for (int i = 0; i < 200 && sshd.Running() && !Listening(port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(Listening(port)) << sshd.errorOutput();

  // The client knows the board's host key and offers the caller's key alone; its own
  // settings and home are the test's, not the machine's user's.
  const std::string hostKey = ReadHostFile(keys / "host_key.pub");
  WriteHostFile(keys / "known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " + hostKey);
  RunOptions client;
  client.args = {"-tt",
                 "-F",
                 "/dev/null",
                 "-i",
                 keys / "caller_key",
                 "-o",
                 "IdentitiesOnly=yes",
                 "-o",
                 "BatchMode=yes",
                 "-o",
                 "StrictHostKeyChecking=yes",
                 "-o",
                 "UserKnownHostsFile=" + (keys / "known_hosts"),
                 "-p",
                 std::to_string(port),
                 "charmwright@127.0.0.1"};
  // A terminal type without the ANSI clear, so that the door sends the classic bytes alone.
  client.env = {{"HOME", keys.path()}, {"TERM", "ansi"}};
  client.lineVariable = "";
  client.console = TerminalStart::kCooked;  // the caller's own terminal; ssh sets its modes
  ProgramRun ssh(kSsh, client);
  Caller caller(ssh, Caller::Sees::kConsole, "the ssh client");
  ASSERT_TRUE(caller.Play(SavingVisit(Encounter::kDeclined))) << sshd.errorOutput();
  EXPECT_EQ(ssh.Wait(30), 0) << Printable(caller.Unread()) << sshd.errorOutput();

  // The caller saw the door and none of cwhost's report; the visit was saved in the home.
  const std::string shown = caller.Received();
  EXPECT_TRUE(OnlyColourSequences(shown.substr(0, shown.find("Connection to"))));
  EXPECT_EQ(shown.find("ended with status"), std::string::npos) << Printable(shown);
  const std::string home = scratch / (std::string("root/upper") + kHome);
  const std::string players = ReadHostFile(home + "/LORD/PLAYER.DAT");
  ASSERT_GE(players.size(), kPlayerRecordLength);
  const PlayerRecord after =
      DecodePlayerRecord(std::string_view(players).substr(0, kPlayerRecordLength));
  EXPECT_GT(after.strength, 10);
  EXPECT_EQ(after.charm, 8);  // the spell's price; the encounter declined changes nothing

  // The report, kept where the README says: the entry run, the door found beside cwhost
  // where the package installs it, how the visit ended and what it changed.
  const std::string report = ReadHostFile(home + "/ssh-visits.log");
  const std::string reported[] = {
      "cwhost: node 1: entry 1 of C:\\LORD\\3RDPARTY.DAT",
      "running /usr/games/cwright1, the door installed beside cwhost",
      " ended with status 0: the caller went back to the host\n",
      "  119  strength       10 -> " + std::to_string(after.strength),
      "  121  charm          10 -> 8",
  };
  for (const std::string& line : reported) {
    EXPECT_NE(report.find(line), std::string::npos) << "\"" << line << "\" in:\n" << report;
  }
}

std::string SettingsName(const ::testing::TestParamInfo<std::vector<std::string>>& settings) {
  return settings.param.empty() ? "DebianDefaults" : "WithoutPam";
}

INSTANTIATE_TEST_SUITE_P(Settings, SshRecipe,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"-o", "UsePAM=no"}),
                         SettingsName);

}  // namespace
}  // namespace cw::test
