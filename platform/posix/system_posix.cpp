#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // A cancelled prompt, a faulty answer or a broken link: the run's last
  // step never comes, so what it made must not stay behind in TMP.
  DeleteCreatedResultFile();
  if (exit_hook) exit_hook(status);
  std::exit(status);
}

struct TextStream {
  FILE* file;
};

static TextStream* StreamOn(int fd) {
  FILE* file = fdopen(fd, "r");
  if (!file) {
    close(fd);
    return nullptr;
  }
  return new TextStream{file};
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

// fgets, with the CR LF of a text file read as one LF.
int ReadTextLine(char* buffer, int capacity, TextStream* stream) {
  int length = 0;
  while (length < capacity - 1) {
    int c = getc_unlocked(stream->file);
    if (c == EOF) break;
    if (c == '\r') {
      int next = getc_unlocked(stream->file);
      if (next == '\n')
        c = '\n';
      else if (next != EOF)
        ungetc(next, stream->file);
    }
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (capacity > 0) buffer[length] = '\0';
  return length;
}

bool TextAtEnd(TextStream* stream) { return std::feof(stream->file) != 0; }

void CloseText(TextStream* stream) {
  std::fclose(stream->file);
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
