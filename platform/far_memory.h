// Far addresses into memory that the editor reads or writes. The core never
// turns a segment and offset into a pointer: it goes through these three.
#pragma once

#include <stdint.h>

struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

// A block the editor may read during the next request (a text: pass its
// length with the NUL).
FarAddress FarForEditorRead(const void* data, uint16_t length);

// A buffer of capacity bytes that the editor may write during the next
// request; what it writes is in the buffer when that request returns.
FarAddress FarForEditorWrite(void* buffer, uint16_t capacity);

// Copies the NUL-terminated text at an address that the last answer handed
// out into destination, cut to capacity - 1 bytes and always terminated.
// Returns the text's whole length, so a caller can tell that it was cut.
// An address that the last answer does not cover reads as an empty text.
uint16_t CopyFarText(char* destination, uint16_t capacity, FarAddress source);

// A far address moved on by count bytes within its segment.
constexpr FarAddress FarAdvance(FarAddress address, uint16_t count) {
  return FarAddress{address.segment, static_cast<uint16_t>(address.offset + count)};
}
