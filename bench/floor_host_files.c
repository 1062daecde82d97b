/* The floor's host files: the paths, the node's configuration and drop file, the lock file's
 * spans, and the news entry, the record and the drop file as the saving visit writes them. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "bench/floor_visit.h"

static int lockFile = -1; /* the host directory's CWRIGHT.LCK, guarded only */

/* The Linux path of a DOS path: a drive X: stands for CHARMWRIGHT_DRIVE_X (or /), and either
 * slash separates. */
void HostPath(const char* dos, char* out, size_t size) {
  const char* root = "";
  if (dos[0] != '\0' && dos[1] == ':') {
    char name[] = "CHARMWRIGHT_DRIVE_X";
    name[sizeof name - 2] = (char)(dos[0] & ~0x20);
    root = getenv(name) ? getenv(name) : "";
    dos += 2;
  }
  size_t n = (size_t)snprintf(out, size, "%s", root);
  for (; *dos != '\0' && n + 1 < size; ++dos) out[n++] = *dos == '\\' ? '/' : *dos;
  out[n] = '\0';
}

/* Reads a small file whole; its length. */
size_t ReadSmall(const char* path, char* buffer, size_t size, struct stat* status) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(2, "cannot open %s: %s", path, strerror(errno));
  if (status != NULL && fstat(fd, status) != 0) Fail(2, "%s: %s", path, strerror(errno));
  const ssize_t n = read(fd, buffer, size - 1);
  if (n < 0) Fail(2, "cannot read %s: %s", path, strerror(errno));
  if ((size_t)n == size - 1) Fail(2, "%s is longer than the %zu bytes expected", path, size - 2);
  close(fd);
  buffer[n] = '\0';
  return (size_t)n;
}

/* Line `index` (from 0) of a text whose lines end in CR LF: its start and length; NULL past
 * the last line. */
static const char* Line(const char* text, int index, size_t* length) {
  for (; index > 0; --index) {
    const char* end = strchr(text, '\n');
    if (end == NULL || end[1] == '\0') return NULL;
    text = end + 1;
  }
  size_t n = strcspn(text, "\r\n");
  *length = n;
  return text;
}

long LineNumber(const char* text, int index) {
  size_t length;
  const char* line = Line(text, index, &length);
  return line == NULL ? 0 : strtol(line, NULL, 10);
}

/* The host directory of the node's configuration (line 1), as the door normalises it, with
 * its filling spaces removed. */
void HostDirectory(const char* config, char* dos) {
  size_t length;
  const char* line = Line(config, 0, &length);
  if (line == NULL) Fail(2, "the node's configuration has no host directory");
  char field[32];
  snprintf(field, sizeof field, "%-31.*s", (int)(length > 31 ? 31 : length), line);
  size_t end = 31;
  while (end > 0 && field[end - 1] == ' ') --end;
  size_t start = 0;
  while (start < end && field[start] == ' ') ++start;
  if (end > 0 && field[end - 1] == '\\') {
    snprintf(dos, 32, "%.*s", (int)(end - start), field + start);
    return;
  }
  size_t n = 0;
  for (size_t i = start; i < end; ++i)
    dos[n++] = (char)(field[i] >= 'a' && field[i] <= 'z' ? field[i] - 32 : field[i]);
  if (n < 31) dos[n++] = '\\';
  dos[n] = '\0';
}

/* Takes span `start` of the lock file; without `wait`, false when another program holds it. */
static int LockSpan(long start, int wait) {
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = start, .l_len = 1};
  if (fcntl(lockFile, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 1;
  if (!wait && (errno == EAGAIN || errno == EACCES)) return 0;
  Fail(6, "cannot lock CWRIGHT.LCK: %s", strerror(errno));
  return 0;
}

static void UnlockSpan(long start) {
  struct flock lock = {.l_type = F_UNLCK, .l_whence = SEEK_SET, .l_start = start, .l_len = 1};
  fcntl(lockFile, F_OFD_SETLK, &lock);
}

/* The span of a file of the directory: FNV-1a of its name in capitals, past the nodes' and
 * records'. */
static long FileSpan(const char* name) {
  unsigned hash = 2166136261u;
  for (; *name != '\0'; ++name) {
    const unsigned char c = (unsigned char)*name;
    hash = (hash ^ (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)) * 16777619u;
  }
  return (1L << 20) + (long)(hash & ((1u << 20) - 1));
}

/* Guarded: the node's and the player's spans of the host directory's lock file, held until
 * the program ends. */
void HoldVisit(const char* hostDir, int node, long record) {
  if (!guarded) return;
  char path[kPathSize];
  Compose(path, sizeof path, "%sCWRIGHT.LCK", hostDir);
  lockFile = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFile < 0) Fail(2, "cannot open %s: %s", path, strerror(errno));
  if (!LockSpan(node % 65536, 0)) Fail(7, "node %d is in use", node);
  if (!LockSpan(65536 + record % 65536, 0)) Fail(7, "the player of record %ld is in use", record);
}

static void Flush(int fd, int data, const char* path) {
  if (guarded && (data ? fdatasync(fd) : fsync(fd)) != 0) {
    Fail(6, "cannot flush %s: %s", path, strerror(errno));
  }
}

static void FlushDirectory(const char* dir) {
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) Fail(6, "cannot flush %s: %s", dir, strerror(errno));
  close(fd);
}

void AppendNews(const char* hostDir, const unsigned char* record) {
  char name[21];
  size_t n = 0;
  const size_t length = record[0] > 20 ? 20 : record[0];
  for (size_t i = 1; i <= length; ++i) {
    if (record[i] == '`') {
      ++i; /* a colour code of the host: the backtick and what follows it */
    } else {
      name[n++] = (char)record[i];
    }
  }
  while (n > 0 && name[n - 1] == ' ') --n;
  size_t start = 0;
  while (start < n && name[start] == ' ') ++start;
  char entry[160];
  const int size = snprintf(entry, sizeof entry,
                            "%21s`0%.*s `2entered `3Charmwright `2today.\r\n"
                            "%32s`2-`0=`2-`0=`2-`0=`2-\r\n",
                            "", (int)(n - start), name + start, "");
  char path[kPathSize];
  Compose(path, sizeof path, "%sLOGNOW.TXT", hostDir);
  const long span = FileSpan("LOGNOW.TXT");
  if (guarded) LockSpan(span, 1);
  /* Guarded, a news file this visit creates has its name flushed too. */
  int fd = open(path, O_WRONLY | O_APPEND | (guarded ? 0 : O_CREAT) | O_CLOEXEC, 0644);
  const int created = fd < 0 && errno == ENOENT;
  if (created) fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, entry, (size_t)size) != size) {
    Fail(6, "cannot append to %s: %s", path, strerror(errno));
  }
  if (guarded) UnlockSpan(span); /* the entry is whole: the next append need not wait */
  Flush(fd, 1, path);
  close(fd);
  if (created) FlushDirectory(hostDir);
}

/* The record as the door writes it back: the strength shown, 2 of charm paid, and each text
 * field as a length byte (its characters less trailing spaces) and its capacity space-filled. */
void SaveRecord(const char* hostDir, unsigned char* record, long offset, int strength) {
  static const int texts[][2] = {{0, 20}, {21, 50}, {82, 20}, {131, 20}, {173, 5}, {182, 25}};
  for (size_t t = 0; t < sizeof texts / sizeof texts[0]; ++t) {
    unsigned char* text = record + texts[t][0];
    const int capacity = texts[t][1];
    int length = text[0] > capacity ? capacity : text[0];
    memset(text + 1 + length, ' ', (size_t)(capacity - length));
    while (length > 0 && text[length] == ' ') --length;
    text[0] = (unsigned char)length;
  }
  const int charm = (short)(record[121] | record[122] << 8) - 2;
  record[119] = (unsigned char)strength;
  record[120] = (unsigned char)(strength >> 8);
  record[121] = (unsigned char)charm;
  record[122] = (unsigned char)(charm >> 8);
  char path[kPathSize];
  Compose(path, sizeof path, "%sPLAYER.DAT", hostDir);
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0 || pwrite(fd, record, kRecordLength, offset) != kRecordLength) {
    Fail(6, "cannot write the record to %s: %s", path, strerror(errno));
  }
  Flush(fd, 1, path);
  close(fd);
}

/* The drop file again with lines 4 and 5 rewritten, through INFO$$$$.<n> beside it, which
 * takes the drop file's mode and then its name. */
void ReplaceDropFile(const char* hostDir, int node, int minutes) {
  char path[kPathSize], temporary[kPathSize], name[32];
  Compose(name, sizeof name, "INFO.%d", node);
  Compose(path, sizeof path, "%s%s", hostDir, name);
  Compose(temporary, sizeof temporary, "%sINFO$$$$.%d", hostDir, node);
  const long span = FileSpan(name);
  if (guarded) LockSpan(span, 1);
  char old[kTextSize], text[kTextSize];
  struct stat status;
  ReadSmall(path, old, sizeof old, &status);
  size_t n = 0;
  for (int i = 0; i < kDropLines; ++i) {
    size_t length;
    const char* line = Line(old, i, &length);
    if (line == NULL) Fail(6, "%s has fewer than %d lines", path, kDropLines);
    int fairy = 0;
    for (size_t c = 0; i == 3 && c + 3 <= length; ++c)
      fairy |= strncasecmp(line + c, "YES", 3) == 0;
    if (i == 3) {
      n += (size_t)Compose(text + n, sizeof text - n, "FAIRY %s\r\n", fairy ? "YES" : "NO");
    } else if (i == 4) {
      n += (size_t)Compose(text + n, sizeof text - n, "%d\r\n", minutes);
    } else {
      n += (size_t)Compose(text + n, sizeof text - n, "%.*s\r\n", (int)length, line);
    }
  }
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      status.st_mode & 07777);
  if (fd < 0 || write(fd, text, n) != (ssize_t)n || fchmod(fd, status.st_mode & 07777) != 0) {
    Fail(6, "cannot write %s: %s", temporary, strerror(errno));
  }
  Flush(fd, 0, temporary);
  close(fd);
  if (rename(temporary, path) != 0) Fail(6, "cannot rename %s: %s", temporary, strerror(errno));
  if (guarded) {
    FlushDirectory(hostDir);
    UnlockSpan(span);
  }
}
