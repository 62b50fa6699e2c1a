// The smallest program of the DOS toolchain: greets, shows its arguments,
// and ends with the status that its first argument gives (default 0), so
// that a run in the emulator proves start-up, output and exit alike.
#include <stdio.h>

#include "platform/system.h"

int main(int argc, char** argv) {
  char line[160];
  WriteConsoleText("Hello from DOS\n");
  for (int i = 1; i < argc; ++i) {
    snprintf(line, sizeof line, "argument %d: [%s]\n", i, argv[i]);
    WriteConsoleText(line);
  }
  int status = 0;
  if (argc > 1)
    for (const char* c = argv[1]; *c >= '0' && *c <= '9'; ++c) status = status * 10 + (*c - '0');
  return status;
}
