// Whom a UUCP lock file names (its number in text, or in the binary form of four bytes), and
// whether that process owns it: a lock file that names no running process (empty, no number,
// a number not above 0, no such process, a process that has ended) is stale, and so is one
// whose process provably started after the file was written (its number was given out
// again). A live process that started before the file is its owner, whether or not it has
// opened the device yet.
#pragma once

#include <sys/types.h>

#include <string>

namespace cw {

// This process's number, asked of the system once: a lock file's content, its temporary's name
// and the check at its removal all need it. A child made by fork() asks again.
pid_t ThisProcess();

// What a lock file says.
struct LockOwner {
  pid_t pid = 0;           // the process it names, when it names one
  std::string stale;       // why it names none
  std::string unreadable;  // why it could not be read
};

// Reads the lock file open at `fd`.
LockOwner ReadLockOwner(int fd);

// Why the running process `pid` that the lock file open at `fd` names is not its owner, or ""
// when it may be.
std::string NotTheOwner(pid_t pid, int fd);

}  // namespace cw
