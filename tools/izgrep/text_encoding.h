// The character set of the text that izgrep writes to a terminal, which
// izgrep reads from its locale (LC_CTYPE, through LC_ALL and LANG as
// usual), and which bytes of a name form its characters.
#pragma once

#include "tools/text_encoding/text_encoding.h"

namespace izgrep {

using text_encoding::EncodingOfCodeset;
using text_encoding::MultiByteLength;
using text_encoding::TextEncoding;

// The encoding of the locale that the environment names. The program's own
// locale is left as "C", so that pattern expansion stays byte by byte.
TextEncoding EncodingOfEnvironment();

}  // namespace izgrep
