// The byte ranges of a double-byte character in code page 932: the core
// reads them in the editor's file names, the POSIX platform in the command
// text it hands to the shell, so both take them from here.
#pragma once

#include <stdint.h>

constexpr bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool IsSecondByte(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
