#include "tools/cwhost/host_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "door/hostdata/drop_file.h"
#include "door/hostdata/node_config.h"
#include "door/hostdata/record_file.h"
#include "platform/basic_text.h"
#include "platform/dos_path.h"
#include "platform/node_config_name.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "tools/cwhost/player_fields.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A directory as the node configuration holds it: blanks trimmed, one final backslash, and no
// longer than the door reads. An empty one is refused rather than made "\", the root of the
// machine.
std::string ConfigDirectory(const std::string& option, const std::string& dir) {
  std::string value = Trim(dir);
  if (value.empty()) throw UsageError(option + " is empty: give a directory, such as C:\\LORD\\");
  if (!value.empty() && value.back() == '/') value.pop_back();
  if (value.empty() || value.back() != '\\') value += '\\';
  if (value.size() > kNodeConfigDirWidth) {
    throw UsageError(option + " '" + value + "' is longer than the " +
                     std::to_string(kNodeConfigDirWidth) + " characters the door reads");
  }
  return value;
}

// Makes the directory `hostPath` when missing. Made by root in another user's directory (or
// in root's own that a group writes), it gets what a file made there gets: the parent's
// owner and group, and group write where the parent has it, so that the board's user can
// make the news, the lock file and the rest in it. Set on the new directory's descriptor,
// never through a link planted at its name.
void MakeDirectory(const std::string& hostPath, const std::string& subject) {
  std::error_code error;
  const bool made = std::filesystem::create_directory(hostPath, error);
  if (error) {
    throw RuntimeError(ErrorNumberForErrno(error.value(), true), subject, hostPath,
                       error.message());
  }
  if (!made || ::geteuid() != 0) return;
  std::filesystem::path parentPath = std::filesystem::path(hostPath).parent_path();
  if (parentPath.empty()) parentPath = ".";
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat dir {};
  struct stat parent {};
  bool adopted = fd >= 0 && ::fstat(fd, &dir) == 0 && ::stat(parentPath.c_str(), &parent) == 0;
  if (adopted && (dir.st_uid != parent.st_uid || dir.st_gid != parent.st_gid)) {
    adopted = ::fchown(fd, parent.st_uid, parent.st_gid) == 0 && ::fstat(fd, &dir) == 0;
  }
  if (adopted && (parent.st_mode & S_IWGRP) != 0 && (dir.st_mode & S_IWGRP) == 0) {
    adopted = ::fchmod(fd, (dir.st_mode & 07777) | S_IWGRP) == 0;
  }
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (!adopted) {
    throw RuntimeError(
        ErrorNumberForErrno(err, true), subject, hostPath,
        "made, but cannot be given to its directory's owner: " + std::string(std::strerror(err)));
  }
}

// A path on drive X: needs the directory that CHARMWRIGHT_DRIVE_X names, which is made (with
// its parents) when missing. An unassigned drive stands for /, where cwhost does not make
// directories of its own accord: the sysop is told which variable to set instead.
void MakeDriveDirectory(PosixFileSystem& files, const std::string& dosDir) {
  if (dosDir.size() < 2 || dosDir[1] != ':') return;
  const char drive = UpperCaseChar(dosDir[0]);
  const std::string variable = DriveVariable(drive);
  const char* assigned = std::getenv(variable.c_str());
  if (assigned == nullptr) {
    // The first directory on the drive ("C:\LORD" of "C:\LORD\IGM\") must be there already.
    size_t start = 2;
    while (start < dosDir.size() && IsSeparator(dosDir[start])) ++start;
    size_t end = start;
    while (end < dosDir.size() && !IsSeparator(dosDir[end])) ++end;
    const std::string first = dosDir.substr(0, end);
    if (end == start || files.FileExists(first)) return;
    throw UsageError(first + " would be " + files.HostPath(first) + ", which does not exist: set " +
                     variable + " to the directory that stands for drive " + dosDir.substr(0, 2) +
                     " (cwhost makes it), or make " + files.HostPath(first) + " yourself");
  }
  // Each missing directory on its way, from the top.
  std::filesystem::path path;
  for (const std::filesystem::path& component : std::filesystem::path(assigned)) {
    path /= component;
    if (path == path.root_path()) continue;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) continue;
    MakeDirectory(path.string(), variable + "=" + assigned);
  }
}

}  // namespace

std::map<int, std::string> DefaultDropLines() {
  return {{1, "0"},      {2, "3"}, {3, "YES"},   {4, "FAIRY NO"}, {5, "30"}, {6, ""},  {7, "Test"},
          {8, "Player"}, {9, "0"}, {10, "2400"}, {11, "0"},       {12, ""},  {13, ""}, {14, ""}};
}

void MakeDirectories(PosixFileSystem& files, const std::string& dosDir) {
  MakeDriveDirectory(files, dosDir);
  // Every prefix that ends before a separator, from the shortest: "C:\LORD", "C:\LORD\IGM".
  for (size_t i = 1; i <= dosDir.size(); ++i) {
    if (i < dosDir.size() && !IsSeparator(dosDir[i])) continue;
    const std::string prefix = dosDir.substr(0, i);
    if (IsSeparator(prefix.back()) || (prefix.size() == 2 && prefix[1] == ':')) continue;
    MakeDirectory(files.HostPath(prefix), prefix);
  }
}

void CreateHost(PosixFileSystem& files, const HostSetup& setup, std::string& report) {
  const std::string hostDir = ConfigDirectory("--host", setup.hostDir);
  const std::string moduleDir = ConfigDirectory("--module", setup.moduleDir);
  NodeConfig config;
  config.hostDir = NormaliseConfigDir(hostDir);
  config.moduleDir = NormaliseConfigDir(moduleDir);
  const std::string node = NumberText(setup.node);

  if (setup.writeConfig) {
    MakeDirectories(files, moduleDir);
    // The file cwsetup saves for a form with these values.
    const std::string name = InstallerConfigFileName(moduleDir, node);
    WriteNodeConfig(files, name, hostDir, moduleDir, setup.irq);
    report += "wrote " + files.HostPath(name) + "\n";
  }
  if (setup.writeDrop || setup.writePlayers) MakeDirectories(files, hostDir);
  if (setup.writeDrop) {
    std::vector<std::string> lines;
    for (const auto& [number, text] : setup.dropLines) {
      if (lines.size() < static_cast<size_t>(number)) lines.resize(static_cast<size_t>(number));
      lines[static_cast<size_t>(number - 1)] = text;
    }
    const std::string name = DropFileName(config, setup.node);
    files.ReplaceFile(name, JoinLines(lines));
    report += "wrote " + files.HostPath(name) + "\n";
  }
  if (setup.writePlayers) {
    const std::string name = PlayerFilePath(config);
    std::string records;
    for (const PlayerRecord& player : setup.players) records += EncodePlayerRecord(player);
    files.ReplaceFile(name, records);
    report += "wrote " + files.HostPath(name) + " (" + std::to_string(setup.players.size()) +
              (setup.players.size() == 1 ? " record)\n" : " records)\n");
  }
}

std::string ShowPlayerFile(FileSystem& files, const std::string& fileName, int16_t recordNumber) {
  // Read record by record through a file opened only for reading, so that a player file the
  // user may only read can be looked at and a missing one is not created.
  const std::unique_ptr<InputFile> input = files.OpenInput(fileName);
  const auto count =
      static_cast<int16_t>(RecordCount(input->Length(), static_cast<int64_t>(kPlayerRecordLength)));
  const std::string records = std::to_string(count) + (count == 1 ? " record" : " records");
  if (recordNumber > count || recordNumber < 0) {
    throw UsageError("record " + std::to_string(recordNumber) + " is outside " + fileName + " (" +
                     records + ")");
  }
  std::string out =
      fileName + ": " + records + " of " + std::to_string(kPlayerRecordLength) + " bytes\n";
  const int16_t first = recordNumber == 0 ? int16_t{1} : recordNumber;
  const int16_t last = recordNumber == 0 ? count : recordNumber;
  std::string record(kPlayerRecordLength, '\0');
  for (int n = 1; n <= last; ++n) {
    // The next record, as far as the file holds it (a short last one reads as zero-filled).
    size_t got = 0;
    while (got < record.size()) {
      const size_t done = input->Read(record.data() + got, record.size() - got);
      if (done == 0) break;
      got += done;
    }
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(got), record.end(), '\0');
    if (n < first) continue;
    out += "\nrecord " + std::to_string(n) + " (drop-file line 1: " + std::to_string(n - 1) + ")\n";
    out += ShowPlayerFields(DecodePlayerRecord(record));
  }
  return out;
}

}  // namespace cw
