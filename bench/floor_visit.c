/* The floor of a saving visit: what a saving visit of cwright1 cannot do without, on the same
 * host files and the same caller's line, and nothing else. The benchmark measures the door
 * against it, as ratios taken in one run.
 *
 * It reads the node's configuration (IGM<n>.DAT in the module directory), the drop file
 * INFO.<n> in the host directory and the caller's 236-byte record in PLAYER.DAT; opens the
 * caller's line as the drop file's port names it (CHARMWRIGHT_COMn) and sets it raw at the drop
 * file's speed; then writes a real door visit's screens, recorded once (tests/support/
 * floor_visit.h), one write per screen, reading one answer from the line (a line that ends in
 * a carriage return) between two screens. After the answer that reaches the cottage it
 * appends the news entry to LOGNOW.TXT; after the answer that saves, it writes the record in
 * place (the strength shown, the spell's charm paid, every text field encoded as the door
 * encodes it) and replaces the drop file through INFO$$$$.<n> with lines 4 and 5 rewritten.
 *
 * "guarded" adds what makes the door safe on a shared board: the node's and the player's spans
 * of the host directory's CWRIGHT.LCK (open file description locks, as the door takes them),
 * the line's own locks (flock, TIOCEXCL and its UUCP lock file in /var/lock where that is
 * writable), the append and the replacement under their file's span, and the flushes: the news
 * entry and the record with fdatasync, the temporary file and the directory with fsync. "bare"
 * does the same work without any lock or flush.
 *
 * Left out, since nothing the visit shows or writes needs them: a local screen and keyboard,
 * signal handlers, the time zone, the operator's watch socket, the 2-second pause before
 * the return to the host (a wait, no work). Names are used as they are spelled, without the
 * door's search for another letter case.
 *
 * Usage: floor_visit guarded|bare /CP<module dir> /N<node> RECORDING STRENGTH MINUTES
 *                    NEWS_AFTER SAVE_AFTER LENGTHS
 * RECORDING holds the screens one after another, LENGTHS their sizes ("1184,329,..."):
 * STRENGTH and MINUTES are what the screens show after the spell and at the last prompt;
 * the news entry follows answer NEWS_AFTER, the save answer SAVE_AFTER (counted from 1).
 * Exit statuses as the door's: 0 done, 1 command line, 2 a start-up file, 3 no answer in 5
 * minutes, 4 the caller hung up, 6 a failed write, 7 the node or the player in use. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

enum { kRecordLength = 236, kMaxScreens = 64, kDropLines = 14, kInactivityMs = 5 * 60 * 1000 };

static int guarded;
static int lockFile = -1;    /* the host directory's CWRIGHT.LCK, guarded only */
static char deviceLock[256]; /* the line's UUCP lock file while this program holds it */

static void Fail(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  fputs("floor_visit: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  if (deviceLock[0] != '\0') unlink(deviceLock);
  exit(status);
}

/* Writes a text that must fit, as snprintf does; its length. */
__attribute__((format(printf, 3, 4))) static int Compose(char* out, size_t size, const char* format,
                                                         ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, size, format, args);
  va_end(args);
  if (n < 0 || (size_t)n >= size) Fail(1, "a name is too long: %s...", out);
  return n;
}

/* The Linux path of a DOS path: a drive X: stands for CHARMWRIGHT_DRIVE_X (or /), and either
 * slash separates. */
static void HostPath(const char* dos, char* out, size_t size) {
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
static size_t ReadSmall(const char* path, char* buffer, size_t size, struct stat* status) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(2, "cannot open %s: %s", path, strerror(errno));
  if (status != NULL && fstat(fd, status) != 0) Fail(2, "%s: %s", path, strerror(errno));
  const ssize_t n = read(fd, buffer, size - 1);
  if (n < 0) Fail(2, "cannot read %s: %s", path, strerror(errno));
  close(fd);
  buffer[n] = '\0';
  return (size_t)n;
}

/* Line `index` (from 0) of a text whose lines end in CR LF: its start and length. */
static const char* Line(const char* text, int index, size_t* length) {
  for (; index > 0; --index) {
    const char* end = strchr(text, '\n');
    if (end == NULL) return NULL;
    text = end + 1;
  }
  size_t n = strcspn(text, "\r\n");
  *length = n;
  return text;
}

static long LineNumber(const char* text, int index) {
  size_t length;
  const char* line = Line(text, index, &length);
  return line == NULL ? 0 : strtol(line, NULL, 10);
}

/* The host directory of the node's configuration (line 1), as the door normalises it, with
 * its filling spaces removed. */
static void HostDirectory(const char* config, char* dos) {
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

/* The span of a file of the directory: FNV-1a of its name, past the nodes' and records'. */
static long FileSpan(const char* name) {
  unsigned hash = 2166136261u;
  for (; *name != '\0'; ++name) hash = (hash ^ (unsigned char)*name) * 16777619u;
  return (1L << 20) + (long)(hash & ((1u << 20) - 1));
}

/* The line's UUCP lock file, in the HDB form, written whole before it has its name. One that
 * names no running process is stale. */
static void LockDevice(const char* device) {
  const char* name = strncmp(device, "/dev/", 5) == 0 ? device + 5 : device;
  int n = Compose(deviceLock, sizeof deviceLock, "/var/lock/LCK..%s", name);
  for (int i = 15; i < n; ++i) deviceLock[i] = deviceLock[i] == '/' ? '_' : deviceLock[i];
  char temporary[64];
  Compose(temporary, sizeof temporary, "/var/lock/LTMP.%d", (int)getpid());
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    deviceLock[0] = '\0'; /* no lock directory this user may write: the device's own locks */
    return;
  }
  char pid[16];
  const int length = snprintf(pid, sizeof pid, "%10d\n", (int)getpid());
  const int written = write(fd, pid, (size_t)length) == length;
  close(fd);
  int held = written && link(temporary, deviceLock) == 0;
  if (written && !held && errno == EEXIST) {
    char text[32];
    const int old = open(deviceLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const ssize_t got = old < 0 ? -1 : read(old, text, sizeof text - 1);
    if (old >= 0) close(old);
    text[got > 0 ? got : 0] = '\0';
    const long owner = strtol(text, NULL, 10);
    if (owner <= 0 || (kill((pid_t)owner, 0) != 0 && errno == ESRCH)) {
      unlink(deviceLock);
      held = link(temporary, deviceLock) == 0;
    }
  }
  unlink(temporary);
  if (!held) {
    deviceLock[0] = '\0';
    Fail(7, "the line %s is in use", device);
  }
}

static speed_t Speed(long baud) {
  static const struct {
    long baud;
    speed_t speed;
  } speeds[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                {57600, B57600}, {115200, B115200}};
  size_t best = 0;
  for (size_t i = 1; i < sizeof speeds / sizeof speeds[0]; ++i) {
    if (labs(speeds[i].baud - baud) < labs(speeds[best].baud - baud)) best = i;
  }
  return speeds[best].speed;
}

/* Opens the caller's line without waiting for carrier, raw, 8N1, no flow control, no hang-up
 * on close, at `baud`. */
static int OpenLine(int port, long baud) {
  char variable[32];
  char fallback[32];
  Compose(variable, sizeof variable, "CHARMWRIGHT_COM%d", port);
  Compose(fallback, sizeof fallback, "/dev/ttyS%d", port - 1);
  const char* device = getenv(variable) ? getenv(variable) : fallback;
  const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(6, "cannot open the line %s: %s", device, strerror(errno));
  if (guarded) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) Fail(7, "the line %s is in use", device);
    LockDevice(device);
    ioctl(fd, TIOCEXCL);
  }
  struct termios settings;
  if (tcgetattr(fd, &settings) != 0) Fail(6, "%s is no terminal: %s", device, strerror(errno));
  int modemLines; /* a pseudo-terminal has none: its carrier is the line being open */
  (void)ioctl(fd, TIOCMGET, &modemLines);
  cfmakeraw(&settings);
  settings.c_cflag = (settings.c_cflag & ~(tcflag_t)(CRTSCTS | HUPCL | CSTOPB)) | CLOCAL | CREAD;
  cfsetspeed(&settings, Speed(baud));
  if (tcsetattr(fd, TCSANOW, &settings) != 0) Fail(6, "cannot set up %s", device);
  return fd;
}

static void Send(int line, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(line, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= (size_t)n;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {.fd = line, .events = POLLOUT};
      if (poll(&p, 1, 60000) == 0) Fail(4, "the caller's line took no output for 60 seconds");
    } else if (n < 0 && errno != EINTR) {
      Fail(4, "the caller hung up");
    }
  }
}

/* Waits for the caller's next answer: a line ended by a carriage return. */
static void AwaitAnswer(int line) {
  static int pending; /* answers read but not taken yet */
  while (pending == 0) {
    struct pollfd p = {.fd = line, .events = POLLIN};
    const int ready = poll(&p, 1, kInactivityMs);
    if (ready == 0) Fail(3, "no input in 5 minutes");
    if (ready < 0) continue;
    char input[512];
    const ssize_t n = read(line, input, sizeof input);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) Fail(4, "the caller hung up");
    for (ssize_t i = 0; i < n; ++i) pending += input[i] == '\r';
  }
  --pending;
}

static void Flush(int fd, int data, const char* path) {
  if (guarded && (data ? fdatasync(fd) : fsync(fd)) != 0) {
    Fail(6, "cannot flush %s: %s", path, strerror(errno));
  }
}

static void AppendNews(const char* hostDir, const unsigned char* record) {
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
  char path[4096];
  Compose(path, sizeof path, "%sLOGNOW.TXT", hostDir);
  const long span = FileSpan("LOGNOW.TXT");
  if (guarded) LockSpan(span, 1);
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, entry, (size_t)size) != size) {
    Fail(6, "cannot append to %s: %s", path, strerror(errno));
  }
  if (guarded) UnlockSpan(span); /* the entry is whole: the next append need not wait */
  Flush(fd, 1, path);
  close(fd);
}

/* The record as the door writes it back: the strength shown, 2 of charm paid, and each text
 * field as a length byte (its characters less trailing spaces) and its capacity space-filled. */
static void SaveRecord(const char* hostDir, unsigned char* record, long offset, int strength) {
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
  char path[4096];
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
static void ReplaceDropFile(const char* hostDir, int node, int minutes) {
  char path[4096], temporary[4096], name[32];
  Compose(name, sizeof name, "INFO.%d", node);
  Compose(path, sizeof path, "%s%s", hostDir, name);
  Compose(temporary, sizeof temporary, "%sINFO$$$$.%d", hostDir, node);
  const long span = FileSpan(name);
  if (guarded) LockSpan(span, 1);
  char old[8192], text[8192];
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
      n += (size_t)snprintf(text + n, sizeof text - n, "FAIRY %s\r\n", fairy ? "YES" : "NO");
    } else if (i == 4) {
      n += (size_t)snprintf(text + n, sizeof text - n, "%d\r\n", minutes);
    } else {
      n += (size_t)snprintf(text + n, sizeof text - n, "%.*s\r\n", (int)length, line);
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
    const int dir = open(hostDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0) Fail(6, "cannot flush %s: %s", hostDir, strerror(errno));
    close(dir);
    UnlockSpan(span);
  }
}

int main(int argc, char** argv) {
  if (argc != 10 || (strcmp(argv[1], "guarded") != 0 && strcmp(argv[1], "bare") != 0) ||
      strncmp(argv[2], "/CP", 3) != 0 || strncmp(argv[3], "/N", 2) != 0) {
    fputs(
        "usage: floor_visit guarded|bare /CP<module dir> /N<node> RECORDING STRENGTH MINUTES "
        "NEWS_AFTER SAVE_AFTER LENGTHS\n",
        stderr);
    return 1;
  }
  guarded = strcmp(argv[1], "guarded") == 0;
  const int node = atoi(argv[3] + 2);
  const int strength = atoi(argv[5]), minutes = atoi(argv[6]);
  const int newsAfter = atoi(argv[7]), saveAfter = atoi(argv[8]);
  size_t lengths[kMaxScreens], screens = 0, total = 0;
  for (char* at = argv[9]; *at != '\0' && screens < kMaxScreens; at += *at == ',') {
    char* end;
    lengths[screens] = strtoul(at, &end, 10);
    if (end == at) Fail(1, "the screens' lengths are not numbers: %s", argv[9]);
    total += lengths[screens++];
    at = end;
  }

  char dos[4096], path[4096], hostDir[4096], config[4096], drop[8192];
  Compose(dos, sizeof dos, "%s\\IGM%d.DAT", argv[2] + 3, node);
  HostPath(dos, path, sizeof path);
  ReadSmall(path, config, sizeof config, NULL);
  HostDirectory(config, dos);
  HostPath(dos, hostDir, sizeof hostDir);
  Compose(path, sizeof path, "%sINFO.%d", hostDir, node);
  ReadSmall(path, drop, sizeof drop, NULL);
  const long record = LineNumber(drop, 0) + 1;
  const long baud = LineNumber(drop, 10) > 0 ? LineNumber(drop, 10) : LineNumber(drop, 9);

  if (guarded) {
    Compose(path, sizeof path, "%sCWRIGHT.LCK", hostDir);
    lockFile = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFile < 0) Fail(2, "cannot open %s: %s", path, strerror(errno));
    if (!LockSpan(node % 65536, 0)) Fail(7, "node %d is in use", node);
    if (!LockSpan(65536 + record % 65536, 0)) Fail(7, "the player of record %ld is in use", record);
  }
  unsigned char player[kRecordLength];
  Compose(path, sizeof path, "%sPLAYER.DAT", hostDir);
  const int players = open(path, O_RDONLY | O_CLOEXEC);
  if (players < 0 ||
      pread(players, player, kRecordLength, (record - 1) * kRecordLength) != kRecordLength) {
    Fail(2, "cannot read record %ld of %s", record, path);
  }
  close(players);

  const int recording = open(argv[4], O_RDONLY | O_CLOEXEC);
  const char* bytes =
      recording < 0 ? MAP_FAILED : mmap(NULL, total, PROT_READ, MAP_PRIVATE, recording, 0);
  if (bytes == MAP_FAILED) Fail(1, "cannot map the recording %s", argv[4]);
  close(recording);

  const int line = OpenLine((int)LineNumber(drop, 8), baud);
  int answers = 0;
  for (size_t screen = 0; screen < screens; ++screen) {
    Send(line, bytes, lengths[screen]);
    bytes += lengths[screen];
    if (screen + 1 == screens) break;
    AwaitAnswer(line);
    ++answers;
    if (answers == newsAfter) AppendNews(hostDir, player);
    if (answers == saveAfter) {
      SaveRecord(hostDir, player, (record - 1) * kRecordLength, strength);
      ReplaceDropFile(hostDir, node, minutes);
    }
  }
  if (guarded) {
    if (deviceLock[0] != '\0') unlink(deviceLock);
    ioctl(line, TIOCNXCL);
  }
  return 0;
}
