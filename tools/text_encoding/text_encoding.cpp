#include "tools/text_encoding/text_encoding.h"

#include <string>

#include <strings.h>

#include "platform/code_page_932.h"

namespace text_encoding {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Code page 932's second bytes, 40h-FCh less DEL, are the platform's.
constexpr CharacterStart kCodePage932Start{1, 0x40, 0xFC};
constexpr bool SecondBytesArePlatforms() {
  for (int byte = 0; byte <= 0xFF; ++byte)
    if (kCodePage932Start.Takes(static_cast<unsigned char>(byte)) != IsSecondByte(static_cast<uint8_t>(byte)))
      return false;
  return true;
}
static_assert(SecondBytesArePlatforms());

}  // namespace

TextEncoding EncodingOfCodeset(std::string_view codeset) {
  std::string name(codeset);
  auto is = [&](const char* other) { return strcasecmp(name.c_str(), other) == 0; };
  if (is("UTF-8") || is("UTF8")) return TextEncoding::kUtf8;
  // The names that C libraries give the set in their locales' CODESET.
  for (const char* other : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"})
    if (is(other)) return TextEncoding::kCodePage932;
  return TextEncoding::kSingleByte;
}

TextEncoding EncodingOfCodeset(const char* codeset) {
  return codeset ? EncodingOfCodeset(std::string_view(codeset)) : TextEncoding::kSingleByte;
}

// In UTF-8 the lead byte fixes the length and the range of the second
// byte, so that overlong forms, surrogates and code points past 10FFFF are
// no characters.
CharacterStart StartOf(unsigned char lead, TextEncoding encoding) {
  CharacterStart start;
  switch (encoding) {
    case TextEncoding::kCodePage932:
      if (IsLeadByte(lead)) start = kCodePage932Start;
      break;
    case TextEncoding::kUtf8:
      if (InRange(lead, 0xC2, 0xDF)) start.following = 1;
      if (InRange(lead, 0xE0, 0xEF)) start.following = 2;
      if (InRange(lead, 0xF0, 0xF4)) start.following = 3;
      if (lead == 0xE0) start.low = 0xA0;
      if (lead == 0xED) start.high = 0x9F;
      if (lead == 0xF0) start.low = 0x90;
      if (lead == 0xF4) start.high = 0x8F;
      break;
    case TextEncoding::kSingleByte:
      break;
  }
  return start;
}

std::size_t MultiByteLength(std::string_view text, TextEncoding encoding) {
  if (text.empty()) return 0;
  CharacterStart start = StartOf(static_cast<unsigned char>(text[0]), encoding);
  std::size_t length = static_cast<std::size_t>(start.following) + 1;
  if (start.following == 0 || text.size() < length || !start.Takes(static_cast<unsigned char>(text[1]))) return 0;
  for (std::size_t at = 2; at < length; ++at)
    if (!InRange(static_cast<unsigned char>(text[at]), 0x80, 0xBF)) return 0;
  return length;
}

}  // namespace text_encoding
