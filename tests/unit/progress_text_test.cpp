// The progress line of a marking pass is built by hand; it must read
// exactly as the C library's formatter writes it, cut included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/fixed_texts.h"
#include "marks/progress_text.h"

namespace {

TEST(ProgressText, reads_as_the_formatter_writes_it) {
  const std::string names[] = {
      "",
      "A.C",
      "SRC/F00.C",
      "TWELVE_BYTES",      // exactly the field's width
      "THIRTEEN_BYTE",     // one past it: never cut there
      std::string(40, 'N'),  // the whole line then runs past 79 bytes
      std::string(200, 'L'),
      "\x83\x7d\x81\x5b\x83\x4e.C",  // code page 932 bytes pass as they are
  };
  const int16_t lines[] = {0, 1, 7, 42, 9999, 12345, 32767, -1, -42, -32768};
  for (const std::string& name : names) {
    for (int16_t line : lines) {
      char expected[kProgressTextBytes];
      std::snprintf(expected, sizeof expected, "%s%s Now marking... [%-12s]:(%.5d)", TitleText, VersionText,
                    name.c_str(), line);
      char built[kProgressTextBytes];
      FormatProgressText(built, name.c_str(), line);
      EXPECT_STREQ(built, expected) << "name " << name << ", line " << line;
    }
  }
}

}  // namespace
