// Takes one token out of a line of tool output: leading blanks (space, tab)
// are skipped, double quotes group and are dropped, and the token ends at a
// terminator. NUL, LF, CR and ';' end every token, inside quotes too; an
// unquoted blank ends a token once it has started; the class adds ':'
// (kColonClass) or '(' and ')' (kParenthesisClass), which also end the token
// inside quotes and before it has started. Any class value other than 1 or 2
// adds nothing. Bytes are taken one by one: every special byte lies below
// 40h, so the second byte of a double-byte character never ends a token.
#pragma once

#include <stdint.h>

constexpr uint16_t kBlankClass = 0;        // names delimited by blanks
constexpr uint16_t kColonClass = 1;        // adds ':'
constexpr uint16_t kParenthesisClass = 2;  // adds '(' and ')'

// Copies the token that starts at input into destination and NUL-terminates
// it. Returns the position in input of the byte that ended the token (the
// terminator itself, or input's NUL); input is not changed.
//
// A token longer than capacity - 1 is cut to its first capacity - 1 bytes and
// `cut` is set; the scan still runs on to the real terminator, so the
// position returned is the same as for an uncut token and the caller's next
// scan starts in the right place. With capacity 0 nothing is written and
// `cut` is always set.
//
// destination must not overlap input: the scan reads input directly, which
// is what lets an input of any length be scanned whole.
const char* ScanToken(char* destination, uint16_t capacity, const char* input,
                      uint16_t tokenClass, bool& cut);

// As above, for callers to whom a cut token is as good as a whole one.
const char* ScanToken(char* destination, uint16_t capacity, const char* input,
                      uint16_t tokenClass);
