/*
 * Numbers the lines of a file and prints those that hold a word. SearchFile pulls lines through
 * NextLine until it returns false; hits go to standard output, complaints and the argument echo to
 * standard error.
 */
#include "tests/dos/tools/line_search.h"

#include <string.h>

#include "tests/dos/runtime/dos_io.h"

namespace {
char Line[2048];
char Rest[256];
}  // namespace

bool NextLine(TextStream* stream, char* line, int room) {
  if (ReadTextLine(line, room, stream) == 0) return false;
  size_t length = strlen(line);
  bool ended = length > 0 && line[length - 1] == '\n';
  if (ended) line[length - 1] = '\0';
  // Without this loop the tail of a long line would count as further lines and shift the numbers
  // after it. Of 5000 characters in a 2048-byte buffer, 2047 are kept and Rest swallows the others
  // 255 at a time, up to the line end or the end of the file.
  while (!ended && !TextAtEnd(stream) && ReadTextLine(Rest, sizeof Rest, stream) != 0) {
    size_t rest = strlen(Rest);
    ended = rest > 0 && Rest[rest - 1] == '\n';
  }
  return true;
}

bool SearchFile(const char* tool, const char* word, const char* name) {
  TextStream* stream = OpenTextForReading(name);
  if (!stream) {
    dos::Print(dos::kStderr, tool);
    dos::Print(dos::kStderr, ": cannot read ");
    dos::Print(dos::kStderr, name);
    dos::Print(dos::kStderr, "\r\n");
    return false;
  }
  for (long number = 1; NextLine(stream, Line, sizeof Line); ++number) {
    if (!strstr(Line, word)) continue;
    dos::Print(dos::kStdout, name);
    dos::Print(dos::kStdout, " ");
    dos::PrintNumber(dos::kStdout, number);
    dos::Print(dos::kStdout, ": ");
    dos::Print(dos::kStdout, Line);
    dos::Print(dos::kStdout, "\r\n");
  }
  CloseText(stream);
  return true;
}

void NameArguments(const char* tool, int argc, char** argv) {
  dos::Print(dos::kStderr, tool);
  dos::Print(dos::kStderr, ":");
  for (int i = 1; i < argc; ++i) {
    dos::Print(dos::kStderr, " [");
    dos::Print(dos::kStderr, argv[i]);
    dos::Print(dos::kStderr, "]");
  }
  dos::Print(dos::kStderr, "\r\n");
}
