#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posted_requests.h"
#include "platform/posix/result_file_posix.h"
#include "platform/posix/test_hooks.h"
#include "platform/system.h"

extern char** environ;

const char DirectorySeparator = '/';

namespace {
const char* const* environment_override = nullptr;
ExitHook exit_hook = nullptr;
}  // namespace

void SetProgramEnvironment(const char* const* entries) { environment_override = entries; }
void SetExitHook(ExitHook hook) { exit_hook = hook; }

const char* const* ProgramEnvironment() {
  return environment_override ? environment_override : environ;
}

[[noreturn]] void ExitProgram(int status) {
  // What the editor was asked to show or mark is done before the end.
  SendPostedRequests();
  // A cancelled prompt, a faulty answer or a broken link: the run's last
  // step never comes, so what it made must not stay behind in TMP.
  DeleteCreatedResultFile();
  if (exit_hook) exit_hook(status);
  std::exit(status);
}

// A file read through a buffer of its own rather than stdio's: the marking
// pass reads every line of the result file, and taking it a byte at a time
// through getc cost more than parsing it.
struct TextStream {
  int fd = -1;
  bool at_end = false;  // a read found no byte left
  std::size_t begin = 0;  // unread bytes are bytes[begin, end)
  std::size_t end = 0;
  char bytes[32768];
};

static TextStream* StreamOn(int fd) {
  auto* stream = new TextStream;
  stream->fd = fd;
  return stream;
}

// Whether there are unread bytes, reading more when there are none; false
// at the end of the file or on a read error, as getc's EOF is. The end, once
// met, stays, as stdio's end-of-file indicator does: bytes appended later
// are not taken for more of the file.
static bool Fill(TextStream* stream) {
  if (stream->begin < stream->end) return true;
  if (stream->at_end) return false;
  while (true) {
    ssize_t got = read(stream->fd, stream->bytes, sizeof stream->bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) stream->at_end = true;
    if (got <= 0) return false;
    stream->begin = 0;
    stream->end = static_cast<std::size_t>(got);
    return true;
  }
}

TextStream* OpenTextForReading(const char* path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return StreamOn(fd);
}

// The held descriptor is never read through itself: the stream owns a
// copy, whose offset it may move as it likes once the commands are done.
TextStream* OpenResultForReading(const char* path) {
  int held = -1;
  if (!ClaimedResultFile(path, held)) return OpenTextForReading(path);
  if (held < 0) return nullptr;
  int fd = fcntl(held, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return nullptr;
  }
  return StreamOn(fd);
}

// fgets, with the CR LF of a text file read as one LF, even when the CR
// takes the buffer's last byte (the LF then stands in its place).
int ReadTextLine(char* buffer, int capacity, TextStream* stream) {
  if (capacity <= 0) return 0;
  auto room = static_cast<std::size_t>(capacity - 1);
  std::size_t length = 0;
  bool line_ended = false;
  while (length < room && !line_ended && Fill(stream)) {
    const char* from = stream->bytes + stream->begin;
    std::size_t taken = std::min(stream->end - stream->begin, room - length);
    if (const void* lf = std::memchr(from, '\n', taken)) {
      taken = static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
      line_ended = true;
    }
    std::memcpy(buffer + length, from, taken);
    stream->begin += taken;
    length += taken;
  }
  if (line_ended && length >= 2 && buffer[length - 2] == '\r') {
    buffer[length - 2] = '\n';
    --length;
  } else if (!line_ended && length == room && length > 0 && buffer[length - 1] == '\r' && Fill(stream) &&
             stream->bytes[stream->begin] == '\n') {
    buffer[length - 1] = '\n';
    ++stream->begin;
  }
  buffer[length] = '\0';
  return static_cast<int>(length);
}

bool TextAtEnd(TextStream* stream) { return stream->at_end; }

void CloseText(TextStream* stream) {
  close(stream->fd);
  delete stream;
}

bool CommandCanCarry(const char*) { return true; }

bool QuoteForCommand(char* destination, uint16_t capacity, const char* text) {
  // Single quotes keep every byte as it is; a quote itself closes, is
  // escaped, and opens again.
  uint16_t used = 0;
  auto put = [&](char c) {
    if (used + 1u >= capacity) return false;
    destination[used++] = c;
    return true;
  };
  bool fits = put('\'');
  for (const char* c = text; fits && *c; ++c)
    fits = *c == '\'' ? put('\'') && put('\\') && put('\'') && put('\'') : put(*c);
  fits = fits && put('\'');
  if (capacity > 0) destination[fits ? used : 0] = '\0';
  return fits;
}
