/*
 * Pins how izgrep turns an argument list, already split by the shell, into flags, a word and
 * files. A table sends each list through ParseArguments and compares the parsed fields, with an
 * empty error text meaning success. Two separate tests cover commands that stop too early and
 * requests for help or the version.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tools/izgrep/options.h"

namespace {

using Arguments = std::vector<std::string>;

struct OptionsCase {
  Arguments arguments;
  bool ignore_case, recurse;
  std::string word;
  Arguments files;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// OptionsCase for a failure to show the arguments.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << testing::PrintToString(c.arguments); }

class ParseArgumentsCases : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseArgumentsCases, takes_flags_then_the_word_then_files) {
  const OptionsCase& c = GetParam();
  izgrep::ParsedArguments parsed = izgrep::ParseArguments(c.arguments);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.ignore_case, c.ignore_case);
  EXPECT_EQ(parsed.options.recurse, c.recurse);
  EXPECT_EQ(parsed.options.word, c.word);
  EXPECT_EQ(parsed.options.files, c.files);
}

// Flags end at the first argument that is no known flag group, so "-DDEBUG" and "-" become the
// word while "-rit" sets both checked flags. After "--" the next argument is the word, even "-i"
// or a second "--". Everything behind the word is a file, which is why "foo --version a.c" shows
// no version.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseArgumentsCases,
    testing::Values(
        // Korvo's own command: "izgrep -t  WORD FILES" split by the shell.
        OptionsCase{{"-t", "foo", "*.c"}, false, false, "foo", {"*.c"}},
        OptionsCase{{"foo", "a.c", "b.c"}, false, false, "foo", {"a.c", "b.c"}},
        OptionsCase{{"-t", "-i", "-r", "foo", "src"}, true, true, "foo", {"src"}},
        OptionsCase{{"-rit", "foo", "src"}, true, true, "foo", {"src"}},
        OptionsCase{{"-t", "->next", "a.c"}, false, false, "->next", {"a.c"}},
        OptionsCase{{"-DDEBUG", "a.c"}, false, false, "-DDEBUG", {"a.c"}},
        OptionsCase{{"-", "a.c"}, false, false, "-", {"a.c"}},
        OptionsCase{{"-t", "--", "-i", "a.c"}, false, false, "-i", {"a.c"}},
        OptionsCase{{"--", "--", "a.c"}, false, false, "--", {"a.c"}},
        OptionsCase{{"", "a.c"}, false, false, "", {"a.c"}},
        OptionsCase{{"foo", "-i", "--help"}, false, false, "foo", {"-i", "--help"}},
        OptionsCase{{"--", "--version", "a.c"}, false, false, "--version", {"a.c"}},
        OptionsCase{{"foo", "--version", "a.c"}, false, false, "foo", {"--version", "a.c"}}), ReadableCaseName());

TEST(ParseArguments, refuses_a_run_without_word_or_without_files) {
  EXPECT_EQ(izgrep::ParseArguments({}).error, "no WORD given");
  EXPECT_EQ(izgrep::ParseArguments({"-t", "-i"}).error, "no WORD given");
  EXPECT_EQ(izgrep::ParseArguments({"-t", "foo"}).error, "no FILE given");
  EXPECT_EQ(izgrep::ParseArguments({"--", "foo"}).error, "no FILE given");
}

TEST(ParseArguments, asks_for_help_or_the_version_before_anything_else_is_checked) {
  // Neither word nor file is given here, so the empty error shows that the request comes before
  // that check.
  izgrep::ParsedArguments parsed = izgrep::ParseArguments({"-t", "--help"});
  EXPECT_TRUE(parsed.options.show_help);
  EXPECT_EQ(parsed.error, "");
  parsed = izgrep::ParseArguments({"-i", "--version"});
  EXPECT_TRUE(parsed.options.show_version);
  EXPECT_FALSE(parsed.options.show_help);
  EXPECT_EQ(parsed.error, "");
}

}  // namespace
