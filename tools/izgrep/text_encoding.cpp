#include "tools/izgrep/text_encoding.h"

#include <clocale>
#include <cstdlib>

#include <langinfo.h>

namespace izgrep {

namespace {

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

}  // namespace izgrep
