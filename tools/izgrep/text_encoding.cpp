#include "tools/izgrep/text_encoding.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <langinfo.h>
#include <strings.h>

namespace izgrep {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The well-formed sequences of UTF-8: the lead byte fixes the length and
// the range of the second byte, so that overlong forms, surrogates and
// code points past 10FFFF are no characters.
std::size_t Utf8Length(std::string_view text) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || !InRange(byte(1), second_low, second_high)) return 0;
  for (std::size_t at = 2; at < length; ++at)
    if (!InRange(byte(at), 0x80, 0xBF)) return 0;
  return length;
}

std::size_t Cp932Length(std::string_view text) {
  if (text.size() < 2) return 0;
  auto lead = static_cast<unsigned char>(text[0]);
  auto trail = static_cast<unsigned char>(text[1]);
  bool leads = InRange(lead, 0x81, 0x9F) || InRange(lead, 0xE0, 0xFC);
  bool trails = InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFC);
  return leads && trails ? 2 : 0;
}

// The locale that LC_CTYPE gets from the environment: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty.
std::string_view LocaleNameInEffect() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

std::string_view CodesetOfLocaleName(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = name.substr(dot + 1);
  return codeset.substr(0, codeset.find('@'));
}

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

TextEncoding EncodingOfEnvironment() {
  if (std::setlocale(LC_CTYPE, "")) {
    TextEncoding encoding = EncodingOfCodeset(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, "C");
    return encoding;
  }
  // A locale that is not installed still says what the person's terminal
  // speaks: its name's codeset, as in ja_JP.SJIS or en_US.UTF-8@euro.
  return EncodingOfCodeset(CodesetOfLocaleName(LocaleNameInEffect()));
}

std::size_t MultiByteLength(std::string_view text, TextEncoding encoding) {
  if (text.empty()) return 0;
  switch (encoding) {
    case TextEncoding::kUtf8:
      return Utf8Length(text);
    case TextEncoding::kCodePage932:
      return Cp932Length(text);
    case TextEncoding::kSingleByte:
      return 0;
  }
  return 0;
}

}  // namespace izgrep
