// The usage text reaches a person's terminal: in the locale's character set
// where it can hold the text, in UTF-8 where it cannot.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/console_text.h"

namespace {

// "必要" and the half-width "ｶﾅ", spelt out so that the bytes do not depend
// on the charset this file is compiled with.
const char kNeedCp932[] = "\x95\x4B\x97\x76";
const char kNeedUtf8[] = "\xE5\xBF\x85\xE8\xA6\x81";
const char kNeedEucJp[] = "\xC9\xAC\xCD\xD7";
const char kKanaCp932[] = "\xB6\xC5";
const char kKanaUtf8[] = "\xEF\xBD\xB6\xEF\xBE\x85";

struct ConsoleCase {
  const char* name;
  const char* codeset;
  std::string text;
  std::string bytes;
};

class ConsoleBytesFor : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleBytesFor, the_locale_or_utf8_when_the_locale_cannot_hold_the_text) {
  EXPECT_EQ(ConsoleBytes(GetParam().text.c_str(), GetParam().codeset), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Codesets, ConsoleBytesFor, testing::Values(
    ConsoleCase{"utf8_locale", "UTF-8", std::string("Yumo ") + kNeedCp932, std::string("Yumo ") + kNeedUtf8},
    ConsoleCase{"c_locale_japanese", "ANSI_X3.4-1968", std::string("Yumo ") + kNeedCp932 + "\n",
                std::string("Yumo ") + kNeedUtf8 + "\n"},
    ConsoleCase{"c_locale_half_width_kana", "ANSI_X3.4-1968", kKanaCp932, kKanaUtf8},
    ConsoleCase{"c_locale_ascii_as_it_is", "ANSI_X3.4-1968", " Korvo 0.6c $Revision: 1.35 $\n",
                " Korvo 0.6c $Revision: 1.35 $\n"},
    ConsoleCase{"latin1_locale_japanese", "ISO-8859-1", kNeedCp932, kNeedUtf8},
    ConsoleCase{"euc_jp_locale", "EUC-JP", kNeedCp932, kNeedEucJp},
    ConsoleCase{"shift_jis_locale", "CP932", kNeedCp932, kNeedCp932},
    ConsoleCase{"unknown_codeset", "NO-SUCH-CHARSET", kNeedCp932, kNeedUtf8},
    ConsoleCase{"no_codeset", "", kNeedCp932, kNeedUtf8},
    // A lead byte without its second byte is no text in any set.
    ConsoleCase{"broken_text_as_it_is", "UTF-8", "ab\x95", "ab\x95"},
    ConsoleCase{"empty_text", "ANSI_X3.4-1968", "", ""}),
    [](const testing::TestParamInfo<ConsoleCase>& param) { return std::string(param.param.name); });

}  // namespace
