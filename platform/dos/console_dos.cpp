// Standard output and the end of the program on DOS.
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/system.h"

// Code page 932 is what DOS itself shows, so the bytes go out as they are;
// only a line ends in CR LF on a DOS console.
void WriteConsoleText(const char* text) {
  while (*text) {
    const char* line_end = strchr(text, '\n');
    uint16_t length = static_cast<uint16_t>(line_end ? line_end - text : strlen(text));
    WriteHandle(1, text, length);
    if (!line_end) break;
    WriteHandle(1, "\r\n", 2);
    text = line_end + 1;
  }
}

// A test build links a BeforeExit of its own (stack_report.cpp).
[[gnu::weak]] void BeforeExit() {}

[[noreturn]] void ExitProgram(int status) {
  // A cancelled prompt or a faulty answer: the run's last step never comes,
  // so what it made must not stay behind in TMP.
  DeleteCreatedResultFile();
  BeforeExit();
  RegisterBlock regs = DosRequest(static_cast<uint16_t>(0x4C00 | (status & 0xFF)));
  CallDos(regs);
  for (;;) {
  }
}
