// The fake compilers of the compiler modes (CL, QCL, TCC, BCC, LCC .COM),
// one source built once per tool with TOOL_NAME and TOOL_STYLE set. Each
// names itself and its arguments on standard error, then reports every line
// of its last argument that holds "error" or "warning" in its mode's shape,
// and a summary line that names no place.
#include "runtime/dos.h"

#ifndef TOOL_NAME
#error TOOL_NAME names the tool
#endif

namespace {

// 1: NAME(LINE) : error C2000: TEXT   (cl, qcl)
// 2: Error NAME LINE: TEXT            (tcc, bcc)
// 3: NAME LINE: error: TEXT           (lcc)
void Report(bool error, const char* name, long number, const char* text) {
  const int out = dos::kStdout;
  if (TOOL_STYLE == 1) {
    dos::Print(out, name);
    dos::Print(out, "(");
    dos::PrintNumber(out, number);
    dos::Print(out, error ? ") : error C2000: " : ") : warning C4000: ");
  } else if (TOOL_STYLE == 2) {
    dos::Print(out, error ? "Error " : "Warning ");
    dos::Print(out, name);
    dos::Print(out, " ");
    dos::PrintNumber(out, number);
    dos::Print(out, ": ");
  } else {
    dos::Print(out, name);
    dos::Print(out, " ");
    dos::PrintNumber(out, number);
    dos::Print(out, error ? ": error: " : ": warning: ");
  }
  dos::Print(out, text);
  dos::Print(out, "\r\n");
}

char Line[2048];

}  // namespace

extern "C" int main() {
  static char tail[128];
  static char* words[64];
  dos::CommandTail(tail, sizeof tail);
  int count = dos::SplitWords(tail, words, 64);
  dos::Print(dos::kStderr, TOOL_NAME ":");
  for (int i = 0; i < count; ++i) {
    dos::Print(dos::kStderr, " [");
    dos::Print(dos::kStderr, words[i]);
    dos::Print(dos::kStderr, "]");
  }
  dos::Print(dos::kStderr, "\r\n");
  if (count == 0) {
    dos::Print(dos::kStderr, TOOL_NAME ": no file to compile\r\n");
    return 2;
  }
  const char* name = words[count - 1];
  int file = dos::Open(name, 0);
  if (file < 0) {
    dos::Print(dos::kStderr, TOOL_NAME ": cannot read ");
    dos::Print(dos::kStderr, name);
    dos::Print(dos::kStderr, "\r\n");
    return 2;
  }
  long errors = 0, warnings = 0;
  dos::LineReader reader(file);
  for (long number = 1; reader.Next(Line, sizeof Line); ++number) {
    if (dos::Contains(Line, "error")) {
      Report(true, name, number, Line);
      ++errors;
    } else if (dos::Contains(Line, "warning")) {
      Report(false, name, number, Line);
      ++warnings;
    }
  }
  dos::Close(file);
  dos::PrintNumber(dos::kStdout, errors);
  dos::Print(dos::kStdout, " error(s), ");
  dos::PrintNumber(dos::kStdout, warnings);
  dos::Print(dos::kStdout, " warning(s)\r\n");
  return 0;
}
