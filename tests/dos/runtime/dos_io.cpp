/*
 * Turns plain calls into INT 21h requests: DosRequest starts a register block from the function
 * number, the wrapper fills in its operands, and CallDos reports success, on which AX holds the
 * handle. FindFirst has to run before FindNext, as the search state lives in the DTA between the
 * two calls. The name they return lies in that DTA too, so the next search call overwrites it.
 */
#include "tests/dos/runtime/dos_io.h"

#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"

namespace dos {

namespace {

uint16_t Near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

// The DTA is the PSP's default one at 80h; the name found lies at 1Eh in it.
const char* FoundName(bool found) { return found ? reinterpret_cast<const char*>(0x80 + 0x1E) : nullptr; }

}  // namespace

void Print(uint16_t handle, const char* text) { WriteHandle(handle, text, static_cast<uint16_t>(strlen(text))); }

void PrintNumber(uint16_t handle, long value) {
  char digits[16];
  // The long is narrowed to int to fit %d, so only values in int's range print correctly.
  snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  Print(handle, digits);
}

int Create(const char* name) {
  RegisterBlock regs = DosRequest(0x3C00);
  regs.dx = Near(name);
  return CallDos(regs) ? regs.ax : -1;
}

void Close(int handle) {
  RegisterBlock regs = DosRequest(0x3E00);
  regs.bx = static_cast<uint16_t>(handle);
  CallDos(regs);
}

int Duplicate(uint16_t handle) {
  RegisterBlock regs = DosRequest(0x4500);
  regs.bx = handle;
  return CallDos(regs) ? regs.ax : -1;
}

bool ForceDuplicate(int handle, uint16_t onto) {
  RegisterBlock regs = DosRequest(0x4600);
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = onto;
  return CallDos(regs);
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  // The offset is pinned to BX because 16-bit addressing takes only BX, BP, SI or DI as a base.
  asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%%bx)" : : "r"(segment), "b"(offset), "q"(value) : "memory");
}

const char* FindFirst(const char* pattern) {
  RegisterBlock regs = DosRequest(0x4E00);
  regs.cx = 0;  // ordinary files only
  regs.dx = Near(pattern);
  return FoundName(CallDos(regs));
}

const char* FindNext() {
  RegisterBlock regs = DosRequest(0x4F00);
  return FoundName(CallDos(regs));
}

}  // namespace dos
