/*
 * Checks that the result lines izgrep writes can be read back by Korvo's own parser. ResultName
 * first turns a path into its written form, or into nothing when the path has none.
 * AppendResultLine then puts that form, a line number and the matched text into an OutputBuffer,
 * whose output Captured returns as a string. ReadSearchLine feeds that string to ParseResultLine,
 * so writer and reader are tested against each other and not only against fixed strings. The last
 * tests cover the buffer itself: the order of its pieces and the report of a failed write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/case_name.h"
#include "common/option_flags.h"
#include "izgrep_capture.h"
#include "results/result_line.h"
#include "tools/izgrep/result_line.h"

namespace {

using izgrep::ResultName;
using izgrep_test::Captured;
using namespace std::string_literals;

// An expected value of nullopt means that the path has no written form, as with a quote, a
// semicolon, CR, LF, NUL or an empty path.
struct NameCase {
  std::string path;
  std::optional<std::string> expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << testing::PrintToString(c.path); }

class ResultNameCases : public testing::TestWithParam<NameCase> {};

TEST_P(ResultNameCases, writes_the_path_in_the_form_that_reads_back) {
  EXPECT_EQ(ResultName(GetParam().path), GetParam().expected) << GetParam().path;
}

// A blank or tab brings quotes. A colon brings "./" only when no slash or backslash comes before
// it: "a:b.c" becomes "./a:b.c", while "dir/a:b.c" stays as it is. The NUL case needs the s
// suffix, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultNameCases,
    testing::Values(NameCase{"a.c", "a.c"}, NameCase{"src/sub/a.c", "src/sub/a.c"},
                    NameCase{"../x(1).c", "../x(1).c"}, NameCase{"my file.c", "\"my file.c\""},
                    NameCase{"src/my file.c", "\"src/my file.c\""}, NameCase{"tab\there.c", "\"tab\there.c\""},
                    NameCase{"a:b.c", "./a:b.c"}, NameCase{"a:b c.c", "\"./a:b c.c\""},
                    NameCase{"dir/a:b.c", "dir/a:b.c"}, NameCase{"dir\\a:b.c", "dir\\a:b.c"},
                    NameCase{"say\"hi\".c", std::nullopt}, NameCase{"a;1.c", std::nullopt},
                    NameCase{"cr\r.c", std::nullopt}, NameCase{"lf\n.c", std::nullopt},
                    NameCase{"nul\0.c"s, std::nullopt}, NameCase{"", std::nullopt}), ReadableCaseName());

TEST(AppendResultLine, writes_name_blank_number_colon_blank_text_and_lf) {
  std::string line = Captured([](izgrep::OutputBuffer& out) {
    izgrep::AppendResultLine(out, "\"my file.c\"", 1234567890123ULL, "  int x; // a: b");
  });
  // The literal is split to set the separator's one blank apart from the text's own two, which
  // must survive. The number needs more than 32 bits.
  EXPECT_EQ(line, "\"my file.c\" 1234567890123: " "  int x; // a: b\n");
}

// Korvo's own reader of result lines, in search mode (Mode 0).
struct ReadBack {
  uint16_t result;
  std::string name;
  uint16_t line_number;
};

ReadBack ReadSearchLine(const std::string& line, bool colon_form) {
  // The parser takes its mode from these globals, so both are set on every call and no result
  // depends on the test that ran before.
  Mode = 0;
  ColonForm = colon_form ? 1 : 0;
  NameBuffer name = {};
  uint16_t line_number = 0;
  uint16_t result = ParseResultLine(name, line_number, line.c_str());
  return {result, name, line_number};
}

// "./a:b.c" and "a:b.c" name the same file.
std::string SameFile(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

TEST(ResultLine, reads_back_as_the_same_file_and_line_number_whatever_the_text_and_colon_form) {
  const char* paths[] = {"a.c", "src/a.c", "my file.c", "src/my file.c", "a:b.c", "a:b c.c",
                         "dir/a:b.c", "x(1).c", " lead.c", "tab\tname.c", "\xE9\x80\x9A.c"};
  const char* texts[] = {"plain", "see a/b", "C:\\x", "a: b", "", "  ; \"q\""};
  for (const char* path : paths) {
    std::optional<std::string> name = ResultName(path);
    ASSERT_TRUE(name) << path;
    for (const char* text : texts) {
      std::string line = Captured([&](izgrep::OutputBuffer& out) { izgrep::AppendResultLine(out, *name, 12, text); });
      for (bool colon_form : {false, true}) {
        ReadBack read = ReadSearchLine(line, colon_form);
        EXPECT_EQ(read.result, kPlaceFound) << "line [" << line << "] colon form " << colon_form;
        // Paths are compared in normal form because "a:b.c" comes back as "./a:b.c".
        EXPECT_EQ(SameFile(read.name), SameFile(path)) << "line [" << line << "] colon form " << colon_form;
        EXPECT_EQ(read.line_number, 12) << "line [" << line << "] colon form " << colon_form;
      }
    }
  }
}

// The reader's name buffer is the limit: a name of kLongestReadName bytes
// reads back whole, one byte more reads as no name, quotes not counted and
// the "./" that izgrep adds counted.
TEST(ResultLine, reads_back_names_up_to_the_longest_the_reader_holds_and_no_longer_ones) {
  // The buffer's one extra byte is for the terminating NUL.
  ASSERT_EQ(izgrep::kLongestReadName + 1, kNameSize);
  const std::size_t longest = izgrep::kLongestReadName;
  // Each pair sits on either side of the limit. With 63, "src/" + 57 + ".c" is 63 and fits; one
  // more x makes 64. "a:" + 57 + ".c" is only 61, but the added "./" brings it to 63.
  const std::pair<std::string, bool> cases[] = {
      {"src/" + std::string(longest - 6, 'x') + ".c", true},
      {"src/" + std::string(longest - 5, 'x') + ".c", false},
      {"my dir/" + std::string(longest - 9, 'x') + ".c", true},
      {"my dir/" + std::string(longest - 8, 'x') + ".c", false},
      {"a:" + std::string(longest - 6, 'x') + ".c", true},  // 63 with its "./"
      {"a:" + std::string(longest - 5, 'x') + ".c", false}};
  for (const auto& [path, holds] : cases) {
    std::optional<std::string> name = ResultName(path);
    ASSERT_TRUE(name) << path;
    EXPECT_EQ(izgrep::ReaderHoldsName(*name), holds) << path;
    std::string line = Captured([&](izgrep::OutputBuffer& out) { izgrep::AppendResultLine(out, *name, 7, "hit"); });
    ReadBack read = ReadSearchLine(line, false);
    // A name that is too long may fail either way, as no place found or as a different name.
    EXPECT_EQ(read.result == kPlaceFound && SameFile(read.name) == SameFile(path), holds) << path;
  }
}

TEST(OutputBuffer, keeps_the_order_of_pieces_smaller_and_larger_than_its_capacity) {
  // With a capacity of 8, the 20 bytes cannot fit even in an empty buffer, and "abc" is still
  // pending when they arrive.
  std::string big(20, 'B');
  std::string written = Captured(
      [&](izgrep::OutputBuffer& out) {
        out.Append("abc");
        out.Append(big);
        out.Append('x');
        out.AppendDecimal(0);
        // The largest 64-bit value has 20 digits, also more than the capacity; the zero before it
        // must still give one digit.
        out.AppendDecimal(18446744073709551615ULL);
        out.Append("yz");
      },
      8);
  EXPECT_EQ(written, "abc" + big + "x018446744073709551615yz");
}

TEST(OutputBuffer, reports_a_failed_write_with_its_reason) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  izgrep::OutputBuffer out(fileno(full), 16);
  // Writes to /dev/full fail with ENOSPC. These 19 bytes exceed the capacity of 16, so a write may
  // fail before Flush is called, and Flush must report that too.
  out.Append("0123456789abcdefXYZ");
  EXPECT_FALSE(out.Flush());
  EXPECT_EQ(out.failed_errno(), ENOSPC);
  std::fclose(full);
}

}  // namespace
