// The real door on a multi-user machine: a user who may only read the host files locks all
// of them, and a visit run as root leaves nothing behind that the board's own user cannot
// write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"
#include "tests/support/co_tenant.h"
#include "tests/support/program_run.h"

namespace cw::test {
namespace {

struct Ownership {
  unsigned uid;
  unsigned gid;
  unsigned mode;
  bool operator==(const Ownership&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ownership& o) {
  return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

Ownership OwnershipOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// A run of cwsetup or cwhost on the node's board, with nothing on its line.
struct ToolRun {
  int status;
  std::string errors;
};
ToolRun RunTool(const HostNode& node, const std::string& program,
                const std::vector<std::string>& args, std::optional<unsigned> user = {}) {
  RunOptions options;
  options.args = args;
  options.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
  options.cwd = node.root();
  options.errors = ErrorsTo::kCapture;
  options.user = user;
  ProgramRun run(BuiltProgram(program), options);
  const int status = run.Wait();
  return {status, run.errorOutput()};
}

TEST(E2eCoTenant, AReaderLockingEveryHostFileStopsNoVisitAndNoSave) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  WriteHostFile(node.Host("LOGNOW.TXT"), "");        // the day's news, as the host keeps it
  ASSERT_EQ(::chmod(node.root().c_str(), 0755), 0);  // the usual modes: others may read
  const std::vector<std::string> files = {node.Host("IGM/IGM1.DAT"), node.Host("INFO.1"),
                                          node.Host("PLAYER.DAT"), node.Host("LOGNOW.TXT"),
                                          node.Host("CWRIGHT.LCK")};
  const ReaderLocks reader(files);
  // Every shared data file is locked by the reader, every kind of lock; the programs' own
  // lock file it cannot even open.
  EXPECT_EQ(reader.results(), (std::vector<std::string>{"locked", "locked", "locked", "locked",
                                                        "open: Permission denied"}));

  // On a frozen clock a wait for a lock would last its whole real-time bound: the visit
  // shows none.
  const auto begun = std::chrono::steady_clock::now();
  DoorVisit visit(node, {CallerLine::kCom1, kEvenSecond});
  ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
  ASSERT_EQ(visit.End(), 0) << visit.run().errorOutput();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), 8);
  EXPECT_EQ(std::optional<long>(node.Player().strength),
            NumberAfter(visit.Received(), "increased to "));
  EXPECT_EQ(node.Player().charm, 8);
  EXPECT_EQ(node.DropLines().at(3), "FAIRY NO");
  EXPECT_EQ(node.Read("LOGNOW.TXT"), NewsEntry("Sir Bob"));
  EXPECT_FALSE(HostFileExists(node.root() + "/DOOR.ERR"));
}

TEST(E2eCoTenant, ALockFileLeftReadableByOthersIsClosedToThemByTheNextProgram) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  ASSERT_EQ(::chmod(node.root().c_str(), 0755), 0);
  // As a sysop's chmod -R a+r, or a copy made with another umask, leaves them: a reader who
  // opens them may take the spans of every node and player, and of every file that changes.
  const std::vector<std::string> lockFiles = {node.Host("CWRIGHT.LCK"),
                                              node.Host("IGM/CWRIGHT.LCK")};
  for (const std::string& file : lockFiles) ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  {
    DoorVisit visit(node, {CallerLine::kCom1, kEvenSecond});
    ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
    ASSERT_EQ(visit.End(), 0) << visit.run().errorOutput();
  }
  const ToolRun save = RunTool(node, "cwsetup", {"--save"});
  ASSERT_EQ(save.status, 0) << save.errors;
  for (const std::string& file : lockFiles) {
    EXPECT_EQ(OwnershipOf(file), (Ownership{0, 0, 0600})) << file;
  }

  const ReaderLocks reader(lockFiles);
  EXPECT_EQ(reader.results(),
            (std::vector<std::string>{"open: Permission denied", "open: Permission denied"}));
  DoorVisit next(node, {CallerLine::kCom1, kEvenSecond});
  ASSERT_TRUE(next.Play(SavingVisit(Encounter::kDeclined)));
  EXPECT_EQ(next.End(), 0) << next.run().errorOutput();
  const ToolRun again = RunTool(node, "cwsetup", {"--save"});
  EXPECT_EQ(again.status, 0) << again.errors;
}

TEST(E2eCoTenant, DirectoriesThatCwhostMakesAsRootBelongToTheBoard) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  // The board's directory is its user's, or root's with the board's group writing it; root
  // makes the node there, C:\LORD\ and C:\LORD\IGM\ among it.
  const struct {
    const char* what;
    unsigned owner;
    unsigned dirMode;
    Ownership made;
  } cases[] = {
      {"the user's", kSpareUser, 0755, {kSpareUser, kSpareUser, 0755}},
      {"root's, the group's to write", 0, 02775, {0, kSpareUser, 02775}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
    std::filesystem::remove_all(node.Host(""));
    ASSERT_EQ(::chown(node.root().c_str(), c.owner, kSpareUser), 0);
    ASSERT_EQ(::chmod(node.root().c_str(), c.dirMode), 0);
    node.Create({"--player", "name=`2Sir `0Bob,charm=10"});
    EXPECT_EQ(OwnershipOf(node.Host("")), c.made);
    EXPECT_EQ(OwnershipOf(node.Host("IGM")), c.made);
    EXPECT_EQ(OwnershipOf(node.Host("PLAYER.DAT")).gid, kSpareUser);

    // The board's user plays, its news made in C:\LORD\, and saves the node again.
    DoorOptions options{CallerLine::kCom1, kEvenSecond};
    options.user = kSpareUser;
    DoorVisit visit(node, options);
    ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
    EXPECT_EQ(visit.End(), 0) << visit.run().errorOutput();
    EXPECT_EQ(node.Read("LOGNOW.TXT"), NewsEntry("Sir Bob"));
    const ToolRun save = RunTool(node, "cwsetup", {"--save", "--install"}, kSpareUser);
    EXPECT_EQ(save.status, 0) << save.errors;
  }
}

TEST(E2eCoTenant, AVisitRunAsRootLeavesTheBoardToItsOwnUser) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  // The board belongs to its user, with a group of its own that may write the host
  // directory; root visits once (a sysop trying the door), and its error trap writes too.
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  ASSERT_EQ(::chmod(node.root().c_str(), 0755), 0);
  GiveTo(node.root(), kSpareUser);
  ASSERT_EQ(::chmod(node.Host("").c_str(), 02775), 0);
  ASSERT_EQ(::unlink(node.Host("CWRIGHT.LCK").c_str()), 0);  // root is the first program here
  {
    // A trapped failure (the news cannot be appended), which writes DOOR.ERR.
    ASSERT_EQ(::mkdir(node.Host("LOGNOW.TXT").c_str(), 0755), 0);
    DoorVisit trapped(node, {CallerLine::kCom1, kEvenSecond});
    ASSERT_TRUE(trapped.Play(ToTheCottage()));
    EXPECT_EQ(trapped.End(), 6);
    ASSERT_EQ(::rmdir(node.Host("LOGNOW.TXT").c_str()), 0);
  }
  {
    DoorVisit asRoot(node, {CallerLine::kCom1, kEvenSecond});
    ASSERT_TRUE(asRoot.Play(SavingVisit(Encounter::kDeclined)));
    ASSERT_EQ(asRoot.End(), 0) << asRoot.run().errorOutput();
  }
  const Ownership board{kSpareUser, kSpareUser, 0664};
  EXPECT_EQ(OwnershipOf(node.Host("LOGNOW.TXT")), board);
  EXPECT_EQ(OwnershipOf(node.Host("CWRIGHT.LCK")), (Ownership{kSpareUser, kSpareUser, 0660}));
  EXPECT_EQ(OwnershipOf(node.root() + "/DOOR.ERR"), (Ownership{kSpareUser, kSpareUser, 0644}));
  EXPECT_EQ(OwnershipOf(node.root() + "/CWRIGHT.LCK"), (Ownership{kSpareUser, kSpareUser, 0600}));
  EXPECT_EQ(OwnershipOf(node.Host("INFO.1")).uid, kSpareUser);
  EXPECT_EQ(OwnershipOf(node.Host("PLAYER.DAT")).uid, kSpareUser);

  // The board's own user plays and saves after root.
  const int16_t charm = node.Player().charm;
  DoorOptions options{CallerLine::kCom1, kEvenSecond};
  options.user = kSpareUser;
  DoorVisit asUser(node, options);
  ASSERT_TRUE(asUser.Play(SavingVisit(Encounter::kDeclined)));
  ASSERT_EQ(asUser.End(), 0) << asUser.run().errorOutput();
  EXPECT_EQ(node.Player().charm, charm - 2);
  EXPECT_EQ(node.Read("LOGNOW.TXT"), NewsEntry("Sir Bob") + NewsEntry("Sir Bob"));
}

}  // namespace
}  // namespace cw::test
