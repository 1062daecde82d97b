/* The parts of the floor of a saving visit (floor_visit.c): the caller's line and the host
 * files. */
#pragma once

#include <stddef.h>
#include <sys/stat.h>

enum { kRecordLength = 236, kMaxScreens = 64, kDropLines = 14, kInactivityMs = 5 * 60 * 1000 };
/* The sizes of a path and of a small host file that the floor holds; a longer one fails. */
enum { kPathSize = 1024, kTextSize = 2048 };

/* With the door's locks and flushes ("guarded") or without ("bare"). */
extern int guarded;

/* Reports on standard error, gives back the line's lock file, and ends with `status`. */
__attribute__((noreturn, format(printf, 2, 3))) void Fail(int status, const char* format, ...);
/* Writes a text that must fit, as snprintf does; its length. */
__attribute__((format(printf, 3, 4))) int Compose(char* out, size_t size, const char* format, ...);

/* --- The host files (floor_host_files.c) --- */
/* The Linux path of a DOS path. */
void HostPath(const char* dos, char* out, size_t size);
/* Reads a small file whole (its status too, unless NULL); its length. */
size_t ReadSmall(const char* path, char* buffer, size_t size, struct stat* status);
/* The number at the start of line `index` (from 0) of a text of CR LF lines. */
long LineNumber(const char* text, int index);
/* The host directory that the node's configuration names (a DOS path ending in a separator). */
void HostDirectory(const char* config, char* dos);
void HoldVisit(const char* hostDir, int node, long record);
/* After the answer that reaches the cottage: the news entry of the player of `record`. */
void AppendNews(const char* hostDir, const unsigned char* record);
/* After the answer that saves: the record in place, then the drop file replaced. */
void SaveRecord(const char* hostDir, unsigned char* record, long offset, int strength);
void ReplaceDropFile(const char* hostDir, int node, int minutes);

/* --- The caller's line (floor_line.c) --- */
/* Opens COM`port` at `baud`; guarded, with the line's locks. */
int OpenLine(int port, long baud);
void Send(int line, const char* bytes, size_t size);
void AwaitAnswer(int line);
/* Gives back the line's locks (guarded). */
void ReleaseLine(int line);
void RemoveDeviceLock(void);
