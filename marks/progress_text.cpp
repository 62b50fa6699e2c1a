#include "marks/progress_text.h"

#include "common/fixed_texts.h"

namespace {

// Appends to a text of at most kProgressTextBytes - 1 bytes, dropping what
// does not fit, as a bounded formatter does.
struct TextBuilder {
  char* out;
  unsigned used;

  void Put(char c) {
    if (used < kProgressTextBytes - 1) out[used++] = c;
  }
  // Returns how many bytes the text had, whether they fitted or not.
  unsigned Text(const char* text) {
    unsigned length = 0;
    for (; text[length]; ++length) Put(text[length]);
    return length;
  }
};

}  // namespace

void FormatProgressText(char (&out)[kProgressTextBytes], const char* name, int16_t line) {
  TextBuilder text{out, 0};
  text.Text(TitleText);
  text.Text(VersionText);
  text.Text(" Now marking... [");
  // Padded to 12 bytes, never cut.
  for (unsigned length = text.Text(name); length < 12; ++length) text.Put(' ');
  text.Text("]:(");
  if (line < 0) text.Put('-');
  // Five digits, as "%.5d" gives them and as a 16-bit line needs at most.
  // In 16 bits unsigned, the magnitude of -32768 is 32768.
  uint16_t magnitude = line < 0 ? static_cast<uint16_t>(0u - static_cast<uint16_t>(line)) : static_cast<uint16_t>(line);
  char digits[5];
  for (int at = 4; at >= 0; --at) {
    digits[at] = static_cast<char>('0' + magnitude % 10);
    magnitude = static_cast<uint16_t>(magnitude / 10);
  }
  for (char digit : digits) text.Put(digit);
  text.Put(')');
  out[text.used] = '\0';
}
