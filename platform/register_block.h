// The register block of the editor's interrupt: what the interrupt call
// takes and gives back, and what the link's frames carry, register by
// register. The platform raises the interrupt with it; the host layer above
// fills it.
#pragma once

#include <stdint.h>

// Field order is the order of the interrupt call's register block and of the
// link's frames; do not reorder.
struct RegisterBlock {
  uint16_t ax;     // request: 20CAh; answer: per service
  uint16_t bx;     // request: BL = group, BH = function
  uint16_t cx;
  uint16_t dx;     // offset half of a far-pointer argument
  uint16_t si;     // carries nothing
  uint16_t di;     // carries nothing
  uint16_t carry;  // 1 when the carry flag came back set; read by no one
  uint16_t es;     // segment half of a far pointer
  uint16_t cs;     // not used
  uint16_t ss;     // not used
  uint16_t ds;     // loaded for the call and stored back; never set here
};
static_assert(sizeof(RegisterBlock) == 22, "eleven 16-bit registers");

constexpr uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
constexpr uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
constexpr uint16_t MakeWord(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}
