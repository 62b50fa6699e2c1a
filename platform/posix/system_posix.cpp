#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/test_hooks.h"
#include "platform/system.h"

extern char** environ;

const char DirectorySeparator = '/';

namespace {
const char* const* environment_override = nullptr;
ExitHook exit_hook = nullptr;
CommandHook command_hook = nullptr;
}  // namespace

void SetProgramEnvironment(const char* const* entries) { environment_override = entries; }
void SetExitHook(ExitHook hook) { exit_hook = hook; }
void SetCommandHook(CommandHook hook) { command_hook = hook; }

const char* const* ProgramEnvironment() {
  return environment_override ? environment_override : environ;
}

void RunCommandText(const char* command) {
  if (command_hook) return command_hook(command);
  std::fflush(nullptr);
  // The shell's status is not the program's business: a failed or missing
  // tool shows up as a result file without hits.
  [[maybe_unused]] int status = std::system(command);
}

[[noreturn]] void ExitProgram(int status) {
  if (exit_hook) exit_hook(status);
  std::exit(status);
}

struct TextStream {
  FILE* file;
};

TextStream* OpenTextForReading(const char* path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "r");
  if (!file) {
    close(fd);
    return nullptr;
  }
  return new TextStream{file};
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

static bool IsOwnRegularFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

bool ResultFileIsSafe(const char* path) {
  struct stat info;
  if (lstat(path, &info) != 0) return errno == ENOENT;
  return IsOwnRegularFile(info);
}

bool PrepareResultFile(const char* path) {
  // O_NONBLOCK: a FIFO planted under the name must not stall the run.
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat info;
  bool safe = fstat(fd, &info) == 0 && IsOwnRegularFile(info);
  close(fd);
  return safe;
}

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
