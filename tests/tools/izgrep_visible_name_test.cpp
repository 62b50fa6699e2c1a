// How izgrep shows a name inside its notes: control bytes visible, the
// characters of the terminal's encoding as they are.
#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"
#include "tools/izgrep/messages.h"
#include "tools/izgrep/text_encoding.h"

namespace {

using izgrep::TextEncoding;
using namespace std::string_literals;

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "utf8";
    case TextEncoding::kCodePage932:
      return "cp932";
    case TextEncoding::kSingleByte:
      return "single";
  }
  return "?";
}

struct ShownCase {
  TextEncoding encoding;
  std::string name;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << EncodingName(c.encoding) << ' ' << testing::PrintToString(c.name);
}

class VisibleNameCases : public testing::TestWithParam<ShownCase> {};

TEST_P(VisibleNameCases, shows_controls_and_keeps_the_characters_of_the_encoding) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(izgrep::VisibleName(c.name, c.encoding), c.shown);
}

constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;
constexpr TextEncoding kCp932 = TextEncoding::kCodePage932;
constexpr TextEncoding kSingle = TextEncoding::kSingleByte;

INSTANTIATE_TEST_SUITE_P(
    Table, VisibleNameCases,
    testing::Values(
        // 7-bit controls, the same in every encoding.
        ShownCase{kUtf8, "t\033]2;x\007.c", "t^[]2;x^G.c"}, ShownCase{kCp932, "d\177\t.c", "d^?^I.c"},
        ShownCase{kSingle, "s\033[2J.c", "s^[[2J.c"},
        // The vectors that an 8-bit terminal obeys, as raw bytes: CSI
        // (9B), OSC (9D) ... ST (9C), and an unfinished OSC.
        ShownCase{kUtf8, "\x9B" "2J.c", "^[[2J.c"}, ShownCase{kUtf8, "\x9D" "0;t\x9C.c", "^[]0;t^[\\.c"},
        ShownCase{kCp932, "\x9B" "?25l.c", "^[[?25l.c"}, ShownCase{kCp932, "a\x9D", "a^[]"},
        ShownCase{kSingle, "\x9B" "1049h\x90x\x9F", "^[[1049h^[Px^[_"}, ShownCase{kSingle, "\x80\x9F", "^[@^[_"},
        // UTF-8: a C1 control written as a character is shown all the same;
        // continuation bytes 80-9F of other characters are kept; where the
        // sequence is broken (cut short, overlong, a surrogate, stray), a
        // byte 80-9F is no continuation and is shown.
        ShownCase{kUtf8, "\xC2\x9B" "2J\xC2\x80", "^[[2J^[@"},
        ShownCase{kUtf8, "\xE3\x81\x82\xE2\x80\x9C\xF0\x9F\x98\x80\xC2\xA0", "\xE3\x81\x82\xE2\x80\x9C\xF0\x9F\x98\x80\xC2\xA0"},
        ShownCase{kUtf8, "\xE3\x81x", "\xE3^[Ax"}, ShownCase{kUtf8, "\xC0\x9B", "\xC0^[["},
        ShownCase{kUtf8, "\xE0\x80\x80", "\xE0^[@^[@"}, ShownCase{kUtf8, "\xED\xA0\x80", "\xED\xA0^[@"},
        ShownCase{kUtf8, "\xF4\x90\x80\x80", "\xF4^[P^[@^[@"}, ShownCase{kUtf8, "a\x81\xA0", "a^[A\xA0"},
        // Code page 932: 81-9F lead a character when a second byte follows
        // (40-7E, 80-FC), and may be that second byte; 80 never is part of
        // one, nor is a lead byte without its second byte.
        ShownCase{kCp932, "\x83\x7C\x95\x5C\x83\x5C\x81\x5B", "\x83\x7C\x95\x5C\x83\x5C\x81\x5B"},  // ポ表ソー
        ShownCase{kCp932, "\x82\x9F\xE0\x9B\x88\x80", "\x82\x9F\xE0\x9B\x88\x80"},
        ShownCase{kCp932, "\xB1\x9B" "x", "\xB1\x9B" "x"},  // a half-width letter, then 9B leading a character
        ShownCase{kCp932, "\x80" "A", "^[@A"}, ShownCase{kCp932, "\x9B\x32" "J", "^[[2J"},
        ShownCase{kCp932, "\x9B\x7F", "^[[^?"}, ShownCase{kCp932, "\x9B\xFD", "^[[\xFD"},
        ShownCase{kCp932, "\x88", "^[H"},
        // One byte a character: every 80-9F is shown, other high bytes kept.
        ShownCase{kSingle, "\xE3\x81\x82", "\xE3^[A^[B"}, ShownCase{kSingle, "\x83\x7C", "^[C|"},
        ShownCase{kSingle, "\xC2\x9B", "\xC2^[["}, ShownCase{kSingle, "caf\xE9\xA0\xFF", "caf\xE9\xA0\xFF"}),
    ReadableCaseName());

struct CodesetCase {
  std::string codeset;
  TextEncoding encoding;
};

void PrintTo(const CodesetCase& c, std::ostream* os) { *os << c.codeset; }

class CodesetCases : public testing::TestWithParam<CodesetCase> {};

TEST_P(CodesetCases, tells_the_encoding_of_a_locales_codeset) {
  EXPECT_EQ(EncodingName(izgrep::EncodingOfCodeset(GetParam().codeset)), EncodingName(GetParam().encoding));
}

INSTANTIATE_TEST_SUITE_P(Table, CodesetCases,
                         testing::Values(CodesetCase{"UTF-8", kUtf8}, CodesetCase{"utf8", kUtf8},
                                         CodesetCase{"SHIFT_JIS", kCp932}, CodesetCase{"SJIS", kCp932},
                                         CodesetCase{"sjis", kCp932}, CodesetCase{"CP932", kCp932},
                                         CodesetCase{"WINDOWS-31J", kCp932},
                                         CodesetCase{"ANSI_X3.4-1968", kSingle},
                                         CodesetCase{"ISO-8859-1", kSingle}, CodesetCase{"EUC-JP", kSingle},
                                         CodesetCase{"", kSingle}),
                         ReadableCaseName());

}  // namespace
