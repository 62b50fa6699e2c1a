// A second reading of result lines, written from the rules and not from the
// program's code: plain string work, no fixed buffers, nothing shared with
// results/. The fuzz targets hold the program's scanner and parser against
// it, and the marking target uses it to work out which lines must be marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reference {

struct Scan {
  std::string token;
  std::size_t stop;  // index of the byte that ended the token (or of the end)
};

// Scans text (which holds no NUL: its end is the line's end) from start.
// Class 1 adds ':', class 2 adds '(' and ')', any other value adds nothing.
Scan ScanToken(const std::string& text, std::size_t start, uint16_t tokenClass);

struct Parse {
  uint16_t result;      // 0 place, 16 not a result line, 17 no line number
  std::string name;     // meaningful for 0 and 17
  uint16_t lineNumber;  // meaningful for 0 and 17
};

// The program's own limits, which the parser applies to the tokens it
// holds: a name is at most 63 bytes (a longer one is no result line), and a
// number token at most 15 (a longer one gives no line number).
constexpr std::size_t kNameLimit = 63;
constexpr std::size_t kNumberLimit = 15;

// line: the text up to its first NUL, LF still on it if it had one.
Parse ParseLine(const std::string& line, uint16_t mode, bool colonForm);

}  // namespace reference
