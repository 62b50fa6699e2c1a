#include "tools/line_search.h"

#include "runtime/dos.h"

namespace {
char Line[2048];
}

bool SearchFile(const char* tool, const char* word, const char* name) {
  int file = dos::Open(name, 0);
  if (file < 0) {
    dos::Print(dos::kStderr, tool);
    dos::Print(dos::kStderr, ": cannot read ");
    dos::Print(dos::kStderr, name);
    dos::Print(dos::kStderr, "\r\n");
    return false;
  }
  dos::LineReader reader(file);
  for (long number = 1; reader.Next(Line, sizeof Line); ++number) {
    if (!dos::Contains(Line, word)) continue;
    dos::Print(dos::kStdout, name);
    dos::Print(dos::kStdout, " ");
    dos::PrintNumber(dos::kStdout, number);
    dos::Print(dos::kStdout, ": ");
    dos::Print(dos::kStdout, Line);
    dos::Print(dos::kStdout, "\r\n");
  }
  dos::Close(file);
  return true;
}
