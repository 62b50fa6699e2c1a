// The editor on DOS: its service is on INT 21h, and far addresses are the
// real ones. A .COM has one segment, so every buffer of the program is its
// segment and the buffer's offset.
#include "platform/dos/dos.h"
#include "platform/far_memory.h"
#include "platform/host_interrupt.h"

void RaiseHostInterrupt(RegisterBlock& regs) { DosInterrupt21(&regs); }

FarAddress FarForEditorRead(const void* data, uint16_t) {
  return FarAddress{ProgramSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data))};
}

FarAddress FarForEditorWrite(void* buffer, uint16_t) {
  return FarAddress{ProgramSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer))};
}

// The editor's memory is read in place. A null far pointer reads as an empty
// text; a text without a NUL is taken to end where its segment does.
uint16_t CopyFarText(char* destination, uint16_t capacity, FarAddress source) {
  uint16_t length = 0;
  if (source.segment != 0 || source.offset != 0) {
    while (length < 0xFFFF - source.offset) {
      char c = static_cast<char>(ReadFarByte(source.segment, static_cast<uint16_t>(source.offset + length)));
      if (c == '\0') break;
      if (length + 1u < capacity) destination[length] = c;
      ++length;
    }
  }
  if (capacity > 0) destination[length < capacity ? length : capacity - 1] = '\0';
  return length;
}
