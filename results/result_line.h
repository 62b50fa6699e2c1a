// Decides whether one line of the result file names a place in a source
// file, and takes the file name and line number out of it. The line form
// follows Mode:
//   0, 5  search form: "C:\SRC\SUB.C 12: text" (a '\' or '/' anywhere in the
//         line: the name runs to a blank), "SUB.C 12: text", and with
//         ColonForm on "SUB.C:12:text" (one byte passed over after the name)
//   1, 2  parenthesis form: "SUB.C(12) : text"
//   3, 4  Error/Warning form: "Error SUB.C 12: text", "Warning SUB.C 7: text"
// A Mode outside 0 to 5, which the option parser never stores, reads as the
// search form. ColonForm counts as on only when it holds 1, the value the
// option parser stores for on.
#pragma once

#include <stdint.h>

// 63 characters and the NUL.
constexpr uint16_t kNameSize = 64;
using NameBuffer = char[kNameSize];

// Results, and what the outputs hold afterwards:
constexpr uint16_t kPlaceFound = 0;     // name: the file; lineNumber: nonzero
constexpr uint16_t kNotResultLine = 16; // lineNumber not written; name see below
constexpr uint16_t kNoLineNumber = 17;  // name: the file; lineNumber: 0

// Returns kPlaceFound, kNotResultLine or kNoLineNumber for line, a
// NUL-terminated line that may still end in its LF.
//
// On kNotResultLine the name buffer is not written when an Error/Warning
// line does not start with "Error" or "Warning"; it is left empty when the
// name is longer than 63 characters; otherwise it holds the token taken as
// the name, which holds no '.'.
//
// The line number is the number token's leading decimal value, sign
// included, modulo 65536 (a negative value is stored in two's complement).
// A number token longer than 15 characters gives no usable line number
// (kNoLineNumber), since its value cannot be told from a cut copy.
uint16_t ParseResultLine(NameBuffer& name, uint16_t& lineNumber, const char* line);
