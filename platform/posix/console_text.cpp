#include "platform/posix/console_text.h"

#include <clocale>
#include <cstdio>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

#include "platform/system.h"

namespace {

// The whole text in the character set to, or false when any of it does not
// convert: half a line in one set and half in another shows nothing right.
bool Convert(const char* text, const char* to, std::string& converted) {
  iconv_t converter = iconv_open(to, "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::size_t in_left = std::strlen(text);
  // Four bytes per input byte hold any character set's longest form.
  converted.assign(in_left * 4 + 4, '\0');
  char* in = const_cast<char*>(text);
  char* out = converted.data();
  std::size_t out_left = converted.size();
  bool done = iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
              iconv(converter, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  converted.resize(done ? converted.size() - out_left : 0);
  return done;
}

}  // namespace

std::string ConsoleBytes(const char* text, const char* codeset) {
  std::string converted;
  if (codeset && *codeset && Convert(text, codeset, converted)) return converted;
  if (Convert(text, "UTF-8", converted)) return converted;
  return text;
}

void WriteConsoleText(const char* text) {
  std::setlocale(LC_ALL, "");
  std::string bytes = ConsoleBytes(text, nl_langinfo(CODESET));
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}
