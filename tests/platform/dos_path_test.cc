#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {
namespace {

// A small host tree: drive C is /srv/bbs, the current directory /home/sysop.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.SetDrive('C', "/srv/bbs");
    fs.SetCurrentDirectory("/home/sysop");
    fs.PutFile("/srv/bbs/lord/player.dat", "p");
    fs.PutFile("/srv/bbs/lord/INFO.1", "upper");
    fs.PutFile("/srv/bbs/lord/info.1", "lower");
    fs.PutFile("/ETC/NOTES.TXT", "root");
    fs.PutFile("/home/sysop/igm/IGM1.DAT", "cfg");
    fs.PutFile("/srv/bbs/file", "a file, not a directory");
  }
  MemoryFileSystem fs;
};

TEST_F(DosPathTest, ResolvesDrivesSeparatorsAndLetterCase) {
  struct Case {
    const char* dos;
    const char* content;
  } cases[] = {
      {"C:\\LORD\\PLAYER.DAT", "p"},  // the drive variable, then case-insensitive match
      {"c:/lord/Player.Dat", "p"},    // either separator, a drive in lower case
      {"C:\\LORD\\INFO.1", "upper"},  // an exact spelling wins
      {"C:\\lord\\info.1", "lower"},
      {"D:\\ETC\\notes.txt", "root"},     // an unassigned drive stands for /
      {"\\etc\\NOTES.TXT", "root"},       // a leading separator starts at /
      {"IGM\\igm1.dat", "cfg"},           // relative to the current directory
      {"C:\\\\LORD\\\\PLAYER.DAT", "p"},  // doubled separators
  };
  for (const Case& c : cases) EXPECT_EQ(fs.ReadFile(c.dos), c.content) << c.dos;
}

TEST_F(DosPathTest, ANewFileKeepsItsNameAsWrittenInTheMatchedDirectory) {
  fs.AppendFile("C:\\LORD\\LOGNOW.TXT", "news");
  EXPECT_EQ(fs.GetFile("/srv/bbs/lord/LOGNOW.TXT"), "news");
}

TEST_F(DosPathTest, FailuresHaveTheirNumbers) {
  struct Case {
    std::string dos;
    int number;
  } cases[] = {
      {"C:\\LORD\\MISSING.DAT", 53},
      {"C:\\NODIR\\PLAYER.DAT", 76},
      {"C:\\FILE\\PLAYER.DAT", 76},  // a file on the way is no directory
      {"", 64},
      {std::string("C:\\LORD\\A\0B", 11), 64},
  };
  for (const Case& c : cases) {
    try {
      fs.ReadFile(c.dos);
      ADD_FAILURE() << c.dos << " did not fail";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.dos;
    }
  }
}

TEST(ResolveDosPath, LooksAtEachNameOnceAndListsADirectoryOnlyForAnotherSpelling) {
  // /c/LORD/IGM/IGM1.DAT, counted: every look at a name and every listing.
  std::vector<std::string> looks;
  PathLookup lookup;
  lookup.kind = [&](const std::string& path) {
    looks.push_back("kind " + path);
    if (path == "/c/LORD" || path == "/c/LORD/IGM") return EntryKind::kDirectory;
    return path == "/c/LORD/IGM/IGM1.DAT" ? EntryKind::kFile : EntryKind::kMissing;
  };
  lookup.list = [&](const std::string& dir, const std::function<void(std::string_view)>& each) {
    looks.push_back("list " + dir);
    const std::vector<std::string> names = dir == "/c" ? std::vector<std::string>{"LORD"}
                                           : dir == "/c/LORD"
                                               ? std::vector<std::string>{"IGM", "INFO.1"}
                                               : std::vector<std::string>{"IGM1.DAT"};
    for (const std::string& name : names) each(name);
  };
  lookup.drive = [](char) { return std::optional<std::string>("/c"); };

  EXPECT_EQ(ResolveDosPath("C:\\LORD\\IGM\\IGM1.DAT", lookup).hostPath, "/c/LORD/IGM/IGM1.DAT");
  EXPECT_EQ(looks, (std::vector<std::string>{"kind /c/LORD", "kind /c/LORD/IGM",
                                             "kind /c/LORD/IGM/IGM1.DAT"}));
  looks.clear();
  // Another spelling: the listing finds the name, and a directory on the way is looked at
  // once more to know that it is one.
  EXPECT_EQ(ResolveDosPath("C:\\lord\\IGM\\igm1.dat", lookup).hostPath, "/c/LORD/IGM/IGM1.DAT");
  EXPECT_EQ(looks,
            (std::vector<std::string>{"kind /c/lord", "list /c", "kind /c/LORD", "kind /c/LORD/IGM",
                                      "kind /c/LORD/IGM/igm1.dat", "list /c/LORD/IGM"}));
}

TEST(DriveVariable, NamesTheLetterInCapitals) {
  EXPECT_EQ(DriveVariable('c'), "CHARMWRIGHT_DRIVE_C");
  EXPECT_EQ(DriveVariable('Z'), "CHARMWRIGHT_DRIVE_Z");
}

}  // namespace
}  // namespace cw
