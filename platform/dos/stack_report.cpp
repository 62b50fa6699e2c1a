// Linked into a test build only: at exit, appends to STACK.TXT in the
// current directory how much of the reserved stack the run never touched
// (the start-up fills it with a pattern). A file, not the console, so that
// the run's own output stays as it is.
#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/dos/startup.h"

void BeforeExit() {
  char report[64];
  snprintf(report, sizeof report, "stack: %u of %u bytes never used\r\n", unsigned{StackBytesUntouched()},
           unsigned{StackBytesReserved()});
  RegisterBlock regs = DosRequest(0x3D01);  // open for writing, or create
  static const char name[] = "STACK.TXT";
  regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
  if (!CallDos(regs)) {
    regs = DosRequest(0x3C00);
    regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    if (!CallDos(regs)) return;
  } else {
    uint16_t handle = regs.ax;
    regs = DosRequest(0x4202);  // to the end: several runs append
    regs.bx = handle;
    CallDos(regs);
    regs.ax = handle;
  }
  uint16_t handle = regs.ax;
  WriteHandle(handle, report, static_cast<uint16_t>(strlen(report)));
  regs = DosRequest(0x3E00);
  regs.bx = handle;
  CallDos(regs);
}
