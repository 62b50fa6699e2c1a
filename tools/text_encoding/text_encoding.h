// The character sets that matter to text written to a terminal, and which
// bytes form a character of more than one byte in each.
#pragma once

#include <cstddef>
#include <string_view>

namespace text_encoding {

enum class TextEncoding {
  kUtf8,
  // Code page 932: bytes 81-9F and E0-FC lead a two-byte character whose
  // second byte is 40-7E or 80-FC.
  kCodePage932,
  // Any other set (the C and POSIX locales' ASCII, the ISO 8859 sets):
  // one byte a character, and no byte 80-9F is part of one.
  kSingleByte,
};

// The encoding that a locale whose nl_langinfo(CODESET) is codeset uses.
TextEncoding EncodingOfCodeset(std::string_view codeset);
// The same for nl_langinfo's own answer, which may be null.
TextEncoding EncodingOfCodeset(const char* codeset);

// How a character that begins with lead goes on: the number of bytes that
// follow the lead, and the range in which the first of them falls (the
// others, in UTF-8, are 80-BF). None follow when lead begins no character
// of more than one byte.
struct CharacterStart {
  int following = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Whether second can be the byte after the lead: DEL (7F), inside code
  // page 932's range, never is.
  constexpr bool Takes(unsigned char second) const { return second >= low && second <= high && second != 0x7F; }
};
CharacterStart StartOf(unsigned char lead, TextEncoding encoding);

// The number of bytes of the character of more than one byte that text
// starts with, or 0 when it starts with no such character (a single byte,
// or bytes that form no character of encoding).
std::size_t MultiByteLength(std::string_view text, TextEncoding encoding);

}  // namespace text_encoding
