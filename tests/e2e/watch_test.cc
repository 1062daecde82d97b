// The system operator watching a node with cwhost watch in a real terminal (tmux) while a
// caller plays over a line the door has no screen for: what the watcher sees and types, how
// the watch ends, who may watch, and that nothing a watcher does or leaves behind touches the
// caller's visit.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "tests/e2e/door_session.h"
#include "tests/e2e/socket_door.h"
#include "tests/support/co_tenant.h"
#include "tests/support/pty.h"
#include "tests/support/tmux_terminal.h"

namespace cw::test {
namespace {

const char kStatusBarTitle[] = "Charmwright Ver. 1.02a";

std::vector<std::string> WatchCommand(int node = 1) {
  return {BuiltProgram("cwhost"), "watch", std::to_string(node), "--host", "C:\\LORD\\"};
}

// The watch of node 1 run as `user` (and the group of the same number, no other groups).
std::vector<std::string> WatchCommandAs(unsigned user) {
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(user),
                                      "--regid=" + std::to_string(user), "--clear-groups"};
  for (const std::string& arg : WatchCommand()) command.push_back(arg);
  return command;
}

// The watch run by a shell that keeps the terminal's settings from before and after it, in
// `<state>` and `<state>.after`, so that a test can tell whether it was handed back.
std::vector<std::string> WatchKeepingSettings(const std::string& state) {
  std::vector<std::string> command = {"sh", "-c",
                                      "stty -g >\"$0\"; \"$@\"; s=$?; stty -g >\"$0.after\"; "
                                      "exit $s",
                                      state};
  for (const std::string& arg : WatchCommand()) command.push_back(arg);
  return command;
}

std::map<std::string, std::string> DriveOf(const HostNode& node) {
  return {{"CHARMWRIGHT_DRIVE_C", node.root()}};
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// cwhost watch with no terminal of its own, to read what it says when it cannot watch.
struct WatchRun {
  int status;
  std::string errors;
};
WatchRun RunWatch(const HostNode& node, int number, std::optional<unsigned> user = {}) {
  RunOptions options;
  options.args = {"watch", std::to_string(number), "--host", "C:\\LORD\\"};
  options.env = DriveOf(node);
  options.errors = ErrorsTo::kCapture;
  options.user = user;
  ProgramRun run(BuiltProgram("cwhost"), options);
  const int status = run.Wait();
  return {status, run.errorOutput()};
}

// A door whose caller's line is a socket on its standard input and output ("stdio"), as a
// launcher that accepts connections hands one over: the door has no terminal at all.
class SocketLineVisit {
 public:
  SocketLineVisit(const HostNode& node, const std::string& clock) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    RunOptions options;
    options.args = DoorArguments("C:\\LORD\\IGM\\", 1);
    options.env = DriveOf(node);
    options.cwd = node.root();
    options.faketime = clock;
    options.errors = ErrorsTo::kCapture;
    options.line = LineOn::kStdio;
    options.lentLine = pair[1];
    run_ = std::make_unique<ProgramRun>(BuiltProgram("cwright1"), options);
    ::close(pair[1]);  // the door's alone: its end closes the line
    caller_ = std::make_unique<RawCaller>(RawCaller::Adopted{pair[0]});
  }
  // Waits for `text` after what was awaited last, and moves past it.
  ::testing::AssertionResult Await(std::string_view text, double seconds = 30) {
    if (!caller_->WaitFor(text, seconds, seen_)) {
      return ::testing::AssertionFailure()
             << "\"" << Printable(text) << "\" did not arrive; after the last prompt came: "
             << Printable(caller_->Received().substr(seen_));
    }
    seen_ = caller_->Received().find(text, seen_) + text.size();
    return ::testing::AssertionSuccess();
  }
  void Type(std::string_view keys) { caller_->Send(keys); }
  ::testing::AssertionResult Play(const CallerScript& script) {
    for (const ScriptStep& step : script) {
      if (::testing::AssertionResult awaited = Await(step.prompt); !awaited) {
        return awaited << " (at " << step.note << ")";
      }
      if (step.typed) Type(step.reply + "\r");
    }
    return ::testing::AssertionSuccess();
  }
  ProgramRun& run() { return *run_; }

 private:
  std::unique_ptr<ProgramRun> run_;
  std::unique_ptr<RawCaller> caller_;
  size_t seen_ = 0;
};

TEST(E2eWatch, TheWatcherSeesTheLocalScreenTypesOnItsKeyboardAndLeavesTheVisitGoingOn) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  SocketLineVisit visit(node, kEvenSecond);
  ASSERT_TRUE(visit.Await("  > "));

  TempDir state;
  TmuxTerminal watch(WatchKeepingSettings(state / "tty"), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  ASSERT_TRUE(watch.WaitFor(kStatusBarTitle)) << Joined(watch.Screen());
  const std::vector<std::string> screen = watch.Screen();
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[0], "Charmwright,");
  EXPECT_EQ(screen[2], "Legend of the Red Dragon");
  // The status bar on the last two rows, the caller's name and level, then the program.
  EXPECT_EQ(screen[23].rfind("Sir Bob", 0), 0u) << screen[23];
  EXPECT_NE(screen[23].find("Level 1"), std::string::npos) << screen[23];
  EXPECT_NE(screen[24].find(kStatusBarTitle), std::string::npos) << screen[24];
  EXPECT_NE(screen[24].find("Time Left"), std::string::npos) << screen[24];
  // The bar in its colours: blue on cyan.
  const std::string colours = watch.ScreenWithColours();
  EXPECT_NE(colours.substr(colours.rfind("Sir Bob") - 20).find("46m"), std::string::npos)
      << Printable(colours);

  // The watcher's keys are the local keyboard's: the game takes them as the caller's.
  watch.Keys({"E", "Enter"});
  ASSERT_TRUE(visit.Await("rancid smell"));
  ASSERT_TRUE(watch.WaitFor("rancid smell"));

  // Ctrl-] leaves: the door and the caller go on, and the terminal is as it was.
  watch.Keys({"C-]"});
  EXPECT_EQ(watch.ExitStatus(), 0);
  EXPECT_TRUE(watch.WaitFor("left the watch of node 1; the door goes on"));
  EXPECT_EQ(ReadHostFile(state / "tty.after"), ReadHostFile(state / "tty"));
  EXPECT_FALSE(ReadHostFile(state / "tty").empty());
  EXPECT_TRUE(visit.run().Running());

  // The caller, who saw the watcher's E, goes on from the first forest screen.
  CallerScript rest = ToTheCottage();
  rest.erase(rest.begin());
  ASSERT_TRUE(visit.Play(rest));
  ASSERT_TRUE(visit.Play({{"]: ", "N", "the cottage menu"}, {"<More>", "", "the laugh"}}));
  EXPECT_EQ(visit.run().Wait(), 0) << visit.run().errorOutput();
  EXPECT_EQ(node.Read("LOGNOW.TXT"), NewsEntry("Sir Bob"));
  // The watch's socket goes with the door.
  EXPECT_FALSE(HostFileExists(node.Host("CWRIGHT.W/W1")));
}

TEST(E2eWatch, BesideTheDoorsOwnLocalScreenBothShowTheSame) {
  HostNode node({"--com", "0", "--player", "name=`2Sir `0Bob,charm=10"});
  // Local mode in a terminal of its own: the door draws its local screen there.
  TmuxTerminal door({BuiltProgram("cwright1"), "/CPC:\\LORD\\IGM", "/N1"}, DriveOf(node));
  ASSERT_TRUE(door.WaitFor("Your command")) << Joined(door.Screen());
  TmuxTerminal watch(WatchCommand(), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  EXPECT_EQ(Joined(watch.Screen()), Joined(door.Screen()));

  // A key from the watch and one from the door's own keyboard both play.
  watch.Keys({"E", "Enter"});
  ASSERT_TRUE(door.WaitFor("rancid smell")) << Joined(door.Screen());
  door.Keys({"Enter"});
  ASSERT_TRUE(watch.WaitFor("faint voice")) << Joined(watch.Screen());
  ASSERT_TRUE(door.WaitFor("<More>")) << Joined(door.Screen());
  ASSERT_TRUE(watch.WaitFor("<More>")) << Joined(watch.Screen());
  EXPECT_EQ(Joined(watch.Screen()), Joined(door.Screen()));
}

struct EndCase {
  const char* name;
  int signal;  // sent to the door at its main menu; 0: the caller leaves
  int watchStatus;
  const char* said;
};

class E2eWatchEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(E2eWatchEnd, TheWatcherIsToldHowTheVisitEnded) {
  const EndCase& c = GetParam();
  HostNode node;
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  TmuxTerminal watch(WatchCommand(), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  if (c.signal == 0) {
    visit.Type("R\r");
  } else {
    ::kill(visit.run().pid(), c.signal);
  }
  visit.End();
  EXPECT_EQ(watch.ExitStatus(), c.watchStatus);
  EXPECT_TRUE(watch.WaitFor(c.said)) << Joined(watch.Screen());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, E2eWatchEnd,
    ::testing::Values(
        EndCase{"CallerLeft", 0, 0,
                "the visit on node 1 ended with status 0: the caller went back to the host"},
        EndCase{"DoorTerminated", SIGTERM, 0,
                "the visit on node 1 ended with status 143: ended by signal 15"},
        EndCase{"DoorKilled", SIGKILL, 1,
                "the door on node 1 went away without saying how its visit ended"}),
    [](const ::testing::TestParamInfo<EndCase>& test) { return std::string(test.param.name); });

TEST(E2eWatch, AStoppedWatcherHoldsUpNeitherTheCallerNorTheSave) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  SocketLineVisit visit(node, kEvenSecond);
  ASSERT_TRUE(visit.Await("Charmwright,"));  // the door listens for watchers before its title
  TmuxTerminal watch(WatchCommand(), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command"));
  const pid_t watcher = watch.pid();
  ASSERT_EQ(::kill(watcher, SIGSTOP), 0);

  const auto begun = std::chrono::steady_clock::now();
  ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
  EXPECT_EQ(visit.run().Wait(), 0) << visit.run().errorOutput();
  // Its pauses are the visit's only waits (a few seconds of real time on a frozen clock).
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), 20);
  EXPECT_EQ(node.Player().charm, 8);
  EXPECT_EQ(node.Read("LOGNOW.TXT"), NewsEntry("Sir Bob"));

  ::kill(watcher, SIGCONT);
  EXPECT_EQ(watch.ExitStatus(), 0);
  EXPECT_TRUE(watch.WaitFor("the visit on node 1 ended with status 0")) << Joined(watch.Screen());
}

// The caller looks at the stats and back at the menu `times` times: each time the whole screen
// scrolls, far more than a watcher who does not read may fall behind.
void ScrollTheScreen(Caller& visit, int times) {
  for (int i = 0; i < times; ++i) {
    visit.Type("Y\r");
    ASSERT_TRUE(visit.Await("continue..."));
    visit.Type("\r");
    ASSERT_TRUE(visit.Await("  > "));
  }
}

TEST(E2eWatch, AWatcherLetGoForFallingBehindComesBackToTheWholeScreen) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  TmuxTerminal watch(WatchCommand(), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  const pid_t watcher = watch.pid();
  ASSERT_EQ(::kill(watcher, SIGSTOP), 0);
  ScrollTheScreen(visit, 150);
  ASSERT_EQ(::kill(watcher, SIGCONT), 0);

  // Once it has caught up, it shows what a watcher who has just come shows, and goes on.
  TmuxTerminal fresh(WatchCommand(), DriveOf(node));
  ASSERT_TRUE(fresh.WaitFor("Your command")) << Joined(fresh.Screen());
  const std::string current = Joined(fresh.Screen());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Joined(watch.Screen()) != current && std::chrono::steady_clock::now() < until) {
    ::usleep(50 * 1000);
  }
  EXPECT_EQ(Joined(watch.Screen()), current);
  EXPECT_NE(watch.pid(), -1) << Joined(watch.Screen());
  watch.Keys({"T", "Enter"});
  ASSERT_TRUE(visit.Await("T\r\n"));
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
  EXPECT_EQ(watch.ExitStatus(), 0);
  EXPECT_TRUE(watch.WaitFor("the visit on node 1 ended with status 0")) << Joined(watch.Screen());
}

enum class TerminalDoes {
  kHangUp,          // it goes away
  kStall,           // it takes no more output, then the watch is sent SIGTERM
  kTypeOnAStopped,  // keys pour in while the door is stopped, then the watch is sent SIGTERM
};

struct TerminalCase {
  const char* name;
  TerminalDoes does;
  int status;
};

class E2eWatchTerminal : public ::testing::TestWithParam<TerminalCase> {};

// A terminal that is not the watch's controlling one (no SIGHUP comes when it goes away), read
// by the test only until the screen is there.
TEST_P(E2eWatchTerminal, AWatchWhoseTerminalGoesOrStallsStillEnds) {
  const TerminalCase& c = GetParam();
  HostNode node;
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  Pty terminal;
  RunOptions options;
  options.args = {"watch", "1", "--host", "C:\\LORD\\"};
  options.env = DriveOf(node);
  options.line = LineOn::kStdio;
  options.lentLine = terminal.slave();
  options.lineVariable = "";
  ProgramRun run(BuiltProgram("cwhost"), options);
  terminal.CloseSlave();
  std::string shown;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.find("Your command") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    pollfd p{terminal.master(), POLLIN, 0};
    char buffer[4096];
    if (::poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(terminal.master(), buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<size_t>(n));
    }
  }
  ASSERT_NE(shown.find("Your command"), std::string::npos) << Printable(shown);

  if (c.does == TerminalDoes::kHangUp) {
    terminal.CloseMaster();
  } else if (c.does == TerminalDoes::kStall) {
    ScrollTheScreen(visit, 100);
    ::kill(run.pid(), SIGTERM);
  } else {
    ::kill(visit.run().pid(), SIGSTOP);
    // Typed until the watch takes no more: the door's socket is full of its keys.
    const std::string keys(4096, 'y');
    pollfd p{terminal.master(), POLLOUT, 0};
    while (::poll(&p, 1, 1000) > 0) {
      if (::write(terminal.master(), keys.data(), keys.size()) < 0 && errno != EAGAIN) break;
    }
    ::kill(run.pid(), SIGTERM);
  }
  EXPECT_EQ(run.Wait(5), c.status);
  ::kill(visit.run().pid(), SIGCONT);
  EXPECT_TRUE(visit.run().Running());
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, E2eWatchTerminal,
    ::testing::Values(TerminalCase{"ItHangsUp", TerminalDoes::kHangUp, 128 + SIGHUP},
                      TerminalCase{"ItStallsAndTheWatchIsTerminated", TerminalDoes::kStall,
                                   128 + SIGTERM},
                      TerminalCase{"KeysPourInWhileTheDoorIsStopped", TerminalDoes::kTypeOnAStopped,
                                   128 + SIGTERM}),
    [](const ::testing::TestParamInfo<TerminalCase>& test) {
      return std::string(test.param.name);
    });

TEST(E2eWatch, EveryWatcherSeesTheNodeAndOneTooManyIsToldSo) {
  HostNode node;
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  std::vector<std::unique_ptr<TmuxTerminal>> watchers;
  for (int i = 0; i < 4; ++i) {
    watchers.push_back(std::make_unique<TmuxTerminal>(WatchCommand(), DriveOf(node)));
    ASSERT_TRUE(watchers.back()->WaitFor("Your command")) << i;
  }
  const WatchRun fifth = RunWatch(node, 1);
  EXPECT_EQ(fifth.status, 1);
  EXPECT_EQ(fifth.errors,
            "cwhost: cannot watch node 1: 4 watchers are watching this node already\n");

  // A key from any of them reaches the game, and all of them see what it did.
  watchers[2]->Keys({"T", "Enter"});
  ASSERT_TRUE(visit.Await("T\r\n"));
  for (auto& watcher : watchers) {
    ASSERT_TRUE(watcher->WaitFor("Your command")) << Joined(watcher->Screen());
  }
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
  for (auto& watcher : watchers) EXPECT_EQ(watcher->ExitStatus(), 0) << Joined(watcher->Screen());
}

TEST(E2eWatch, TwoBoardsOnOneMachineAreWatchedApart) {
  HostNode first({"--player", "name=Alice"});
  HostNode second({"--player", "name=Zed"});
  DoorVisit one(first, {CallerLine::kStdio, kFastClock});
  DoorVisit two(second, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(one.Await("  > "));
  ASSERT_TRUE(two.Await("  > "));
  TmuxTerminal watchFirst(WatchCommand(), DriveOf(first));
  TmuxTerminal watchSecond(WatchCommand(), DriveOf(second));
  ASSERT_TRUE(watchFirst.WaitFor("Welcome Alice")) << Joined(watchFirst.Screen());
  ASSERT_TRUE(watchSecond.WaitFor("Welcome Zed")) << Joined(watchSecond.Screen());
  EXPECT_EQ(Joined(watchFirst.Screen()).find("Zed"), std::string::npos);
  EXPECT_EQ(Joined(watchSecond.Screen()).find("Alice"), std::string::npos);
  one.Type("R\r");
  two.Type("R\r");
  EXPECT_EQ(one.End(), 0);
  EXPECT_EQ(two.End(), 0);
}

TEST(E2eWatch, ASmallTerminalShowsANoticeAndTheWholeScreenOnceItGrows) {
  HostNode node;
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  TmuxTerminal watch(WatchCommand(), DriveOf(node), 20, 60);
  ASSERT_TRUE(watch.WaitFor("This screen is 60x20; it needs 80x25 to show everything."))
      << Joined(watch.Screen());
  EXPECT_EQ(Joined(watch.Screen()).find(kStatusBarTitle), std::string::npos);
  watch.Resize(25, 80);
  ASSERT_TRUE(watch.WaitFor(kStatusBarTitle)) << Joined(watch.Screen());
  EXPECT_EQ(watch.Screen()[0], "Charmwright,");
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
}

struct NothingCase {
  const char* name;
  int doorNode;  // 0: no door ran
  bool killed;   // the door was killed outright, its socket left behind
  int watched;
};

class E2eWatchNothing : public ::testing::TestWithParam<NothingCase> {};

TEST_P(E2eWatchNothing, IsStatusOneAndSaysNoDoorRuns) {
  const NothingCase& c = GetParam();
  HostNode node;
  node.Create({"--node", "2", "--no-players"});
  std::unique_ptr<DoorVisit> visit;
  if (c.doorNode != 0) {
    visit = std::make_unique<DoorVisit>(
        node, DoorOptions{.line = CallerLine::kStdio, .node = c.doorNode});
    ASSERT_TRUE(visit->Await("  > "));
    if (c.killed) {
      ::kill(visit->run().pid(), SIGKILL);
      visit->End();
      ASSERT_TRUE(HostFileExists(node.Host("CWRIGHT.W/W1")));
    }
  }
  const WatchRun run = RunWatch(node, c.watched);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "cwhost: no door is running on node " + std::to_string(c.watched) +
                            " of C:\\LORD\\ (nothing listens at " + node.Host("CWRIGHT.W/W") +
                            std::to_string(c.watched) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, E2eWatchNothing,
                         ::testing::Values(NothingCase{"NoDoorEverRan", 0, false, 1},
                                           NothingCase{"ADoorOnAnotherNode", 2, false, 1},
                                           NothingCase{"ADoorKilledOutright", 1, true, 1}),
                         [](const ::testing::TestParamInfo<NothingCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(E2eWatch, TheNextDoorAfterOneKilledOutrightCanBeWatched) {
  HostNode node;
  {
    DoorVisit killed(node, {CallerLine::kStdio, kFastClock});
    ASSERT_TRUE(killed.Await("  > "));
    ::kill(killed.run().pid(), SIGKILL);
    killed.End();
  }
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  TmuxTerminal watch(WatchCommand(), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
  EXPECT_EQ(watch.ExitStatus(), 0);
}

TEST(E2eWatch, AnotherUserMayNotWatch) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  HostNode node;
  // The usual modes: others may read the board.
  ASSERT_EQ(::chmod(node.root().c_str(), 0755), 0);
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  struct stat dir {};
  ASSERT_EQ(::stat(node.Host("CWRIGHT.W").c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  const WatchRun other = RunWatch(node, 1, kSpareUser);
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.errors, "cwhost: cannot watch node 1: only the door's own user and root may (" +
                              node.Host("CWRIGHT.W/W1") + ": Permission denied)\n");
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
}

TEST(E2eWatch, ADoorRunAsRootIsWatchedByTheBoardsUserWhoOwnsItsSocket) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  HostNode node;
  GiveTo(node.root(), kSpareUser);
  DoorVisit visit(node, {CallerLine::kStdio, kFastClock});  // as root
  ASSERT_TRUE(visit.Await("  > "));
  for (const char* name : {"CWRIGHT.W", "CWRIGHT.W/W1"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(node.Host(name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, kSpareUser) << name;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
  }
  TmuxTerminal watch(WatchCommandAs(kSpareUser), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
  EXPECT_EQ(watch.ExitStatus(), 0);
}

TEST(E2eWatch, OnABoardItsGroupPlaysARootVisitLeavesTheWatchToTheGroupsDoors) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  // A board of root's that the BBS users' group writes; root's door is the first to listen
  // there, and makes the watch directory.
  HostNode node;
  GiveTo(node.root(), kSpareUser);
  ASSERT_EQ(::chown(node.Host("").c_str(), 0, kSpareUser), 0);
  ASSERT_EQ(::chmod(node.Host("").c_str(), 02775), 0);
  {
    DoorVisit root(node, {CallerLine::kStdio, kFastClock});
    ASSERT_TRUE(root.Await("  > "));
    root.Type("R\r");
    EXPECT_EQ(root.End(), 0);
  }
  struct stat dir {};
  ASSERT_EQ(::stat(node.Host("CWRIGHT.W").c_str(), &dir), 0);
  EXPECT_EQ(dir.st_uid, 0u);
  EXPECT_EQ(dir.st_gid, kSpareUser);
  EXPECT_EQ(dir.st_mode & 0777, 0770u);  // the group's to enter, nobody else's

  // A door of the group's user is watched by that user; its socket is that user's alone.
  DoorOptions options{CallerLine::kStdio, kFastClock};
  options.user = kSpareUser;
  DoorVisit visit(node, options);
  ASSERT_TRUE(visit.Await("  > ")) << visit.run().errorOutput();
  struct stat socket {};
  ASSERT_EQ(::stat(node.Host("CWRIGHT.W/W1").c_str(), &socket), 0);
  EXPECT_EQ(socket.st_uid, kSpareUser);
  EXPECT_EQ(socket.st_mode & 0777, 0700u);
  TmuxTerminal watch(WatchCommandAs(kSpareUser), DriveOf(node));
  ASSERT_TRUE(watch.WaitFor("Your command")) << Joined(watch.Screen());
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
  EXPECT_EQ(watch.ExitStatus(), 0);
  EXPECT_EQ(visit.run().errorOutput().find("cannot be watched"), std::string::npos)
      << visit.run().errorOutput();
}

TEST(E2eWatch, APlantedLinkTurnsTheWatchOffAndNotTheVisit) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  TempDir elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), node.Host("CWRIGHT.W").c_str()), 0);
  DoorVisit visit(node, {CallerLine::kStdio, kEvenSecond});
  ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
  EXPECT_EQ(visit.End(), 0);
  EXPECT_NE(visit.run().errorOutput().find("cwright1: warning: node 1 cannot be watched: "),
            std::string::npos)
      << visit.run().errorOutput();
  EXPECT_EQ(node.Player().charm, 8);
  EXPECT_FALSE(HostFileExists(elsewhere / "W1"));
  const WatchRun run = RunWatch(node, 1);
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace cw::test
