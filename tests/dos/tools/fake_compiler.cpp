// The fake compilers of the compiler modes (CL, QCL, TCC, BCC, LCC .COM),
// one source built once per tool with TOOL_NAME and TOOL_STYLE set. Each
// names itself and its arguments on standard error, then reports every line
// of its last argument that holds "error" or "warning" in its mode's shape,
// and a summary line that names no place.
#include <string.h>

#include "tests/dos/runtime/dos_io.h"
#include "tests/dos/tools/line_search.h"

#ifndef TOOL_NAME
#error TOOL_NAME names the tool
#endif

namespace {

// 1: NAME(LINE) : error C2000: TEXT   (cl, qcl)
// 2: Error NAME LINE: TEXT            (tcc, bcc)
// 3: NAME LINE: error: TEXT           (lcc)
void Report(bool error, const char* name, long number, const char* text) {
  const uint16_t out = dos::kStdout;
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

int main(int argc, char** argv) {
  NameArguments(TOOL_NAME, argc, argv);
  if (argc < 2) {
    dos::Print(dos::kStderr, TOOL_NAME ": no file to compile\r\n");
    return 2;
  }
  const char* name = argv[argc - 1];
  TextStream* stream = OpenTextForReading(name);
  if (!stream) {
    dos::Print(dos::kStderr, TOOL_NAME ": cannot read ");
    dos::Print(dos::kStderr, name);
    dos::Print(dos::kStderr, "\r\n");
    return 2;
  }
  long errors = 0, warnings = 0;
  for (long number = 1; NextLine(stream, Line, sizeof Line); ++number) {
    if (strstr(Line, "error")) {
      Report(true, name, number, Line);
      ++errors;
    } else if (strstr(Line, "warning")) {
      Report(false, name, number, Line);
      ++warnings;
    }
  }
  CloseText(stream);
  dos::PrintNumber(dos::kStdout, errors);
  dos::Print(dos::kStdout, " error(s), ");
  dos::PrintNumber(dos::kStdout, warnings);
  dos::Print(dos::kStdout, " warning(s)\r\n");
  return 0;
}
