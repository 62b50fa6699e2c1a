#include "results/token_scanner.h"

namespace {

bool EndsEveryToken(unsigned char c) { return c == '\0' || c == '\n' || c == '\r' || c == ';'; }

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

bool EndsTokenOfClass(unsigned char c, uint16_t tokenClass) {
  if (tokenClass == kColonClass) return c == ':';
  if (tokenClass == kParenthesisClass) return c == '(' || c == ')';
  return false;
}

}  // namespace

// There is no work area holding a copy of the input: a copy exists only so
// that writing the token cannot disturb the text being read, and no caller
// scans into a buffer that overlaps its input. Reading the input itself
// gives the same token and position for every input, however long, and
// keeps the scanner reentrant.
const char* ScanToken(char* destination, uint16_t capacity, const char* input,
                      uint16_t tokenClass, bool& cut) {
  uint16_t length = 0;
  bool quoted = false;
  bool started = false;
  cut = capacity == 0;
  const char* place = input;
  for (;; ++place) {
    const unsigned char c = static_cast<unsigned char>(*place);
    if (EndsEveryToken(c)) break;
    if (IsBlank(c) && !quoted) {
      if (started) break;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (EndsTokenOfClass(c, tokenClass)) break;
    // A quoted blank is kept but does not start the token, so an unquoted
    // blank after it is still skipped as a leading one.
    if (!IsBlank(c)) started = true;
    if (length + 1 < capacity)
      destination[length++] = static_cast<char>(c);
    else
      cut = true;
  }
  if (capacity > 0) destination[length] = '\0';
  return place;
}

const char* ScanToken(char* destination, uint16_t capacity, const char* input,
                      uint16_t tokenClass) {
  bool cut;
  return ScanToken(destination, capacity, input, tokenClass, cut);
}
