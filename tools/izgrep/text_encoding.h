// The character set of the text that izgrep writes to a terminal, and which
// bytes of a name form its characters. izgrep reads it from its locale
// (LC_CTYPE, through LC_ALL and LANG as usual).
#pragma once

#include <cstddef>
#include <string_view>

namespace izgrep {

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

// The encoding of the locale that the environment names. The program's own
// locale is left as "C", so that pattern expansion stays byte by byte.
TextEncoding EncodingOfEnvironment();

// The number of bytes of the character of more than one byte that text
// starts with, or 0 when it starts with no such character (a single byte,
// or bytes that form no character of encoding).
std::size_t MultiByteLength(std::string_view text, TextEncoding encoding);

}  // namespace izgrep
