/*
 * Tests WordFinder in three ways: a table of chosen texts, a comparison with a plain scan over
 * random texts, and a search whose end lies before the end of the string. Offset turns the pointer
 * from Find into an index, so that all of them compare plain numbers and a miss is kNone.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/case_name.h"
#include "tools/izgrep/word_finder.h"

namespace {

using izgrep::WordFinder;

constexpr std::ptrdiff_t kNone = -1;

// Find takes a begin and an end pointer and returns null for a miss, which becomes -1, a value
// that no real offset can have.
std::ptrdiff_t Offset(const WordFinder& finder, const std::string& text) {
  const char* hit = finder.Find(text.data(), text.data() + text.size());
  return hit ? hit - text.data() : kNone;
}

struct FindCase {
  std::string text;
  std::string word;
  bool ignore_case;
  std::ptrdiff_t expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.word) << " in " << testing::PrintToString(c.text) << (c.ignore_case ? " with -i" : "");
}

class WordFinderCases : public testing::TestWithParam<FindCase> {};

TEST_P(WordFinderCases, finds_the_first_whole_occurrence) {
  const FindCase& c = GetParam();
  EXPECT_EQ(Offset(WordFinder(c.word, c.ignore_case), c.text), c.expected);
}

using namespace std::string_literals;

// In "aaaab" the tries for "AAB" at 0 and 1 fail on their third letter and the hit is at 2, so a
// shift that is too long would skip it. Folding by setting bit 0x20 alone would make '[' (0x5B)
// equal to '{' (0x7B). The s suffix keeps the bytes after a NUL, which a plain literal would lose.
INSTANTIATE_TEST_SUITE_P(
    Table, WordFinderCases,
    testing::Values(
        FindCase{"foo", "foo", false, 0}, FindCase{"xxfoo", "foo", false, 2},
        FindCase{"fofoo", "foo", false, 2}, FindCase{"fo", "foo", false, kNone},
        FindCase{"", "foo", false, kNone}, FindCase{"abc", "", false, 0},
        FindCase{"FOO", "foo", false, kNone}, FindCase{"xFoO", "foo", true, 1},
        FindCase{"xfoo", "FOO", true, 1}, FindCase{"fofoo", "FOO", true, 2},
        FindCase{"aaaab", "AAB", true, 2}, FindCase{"abcab", "CAB", true, 2},
        FindCase{"ab", "ABC", true, kNone}, FindCase{"abc", "", true, 0},
        // Only A to Z fold: 0xC4 and 0xE4 are different bytes, and '@' (0x40)
        // and '`' (0x60) are not letters.
        FindCase{"\xE4x", "\xC4X", true, kNone}, FindCase{"`a", "@A", true, kNone},
        FindCase{"[", "{", true, kNone}, FindCase{"\x83\x41", "\x83\x61", true, 0},
        // Bytes beyond ASCII and NUL are matched as they are.
        FindCase{"a\0b\xFF"s, "\0b\xFF"s, false, 1}, FindCase{"a\0b\xFF"s, "\0B\xFF"s, true, 1}), ReadableCaseName());

// A reference for every text and word over a small alphabet, where partial
// matches and shifts go wrong most easily.
std::ptrdiff_t NaiveOffset(const std::string& text, const std::string& word, bool ignore_case) {
  auto fold = [&](char c) { return ignore_case ? izgrep::FoldAscii(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c); };
  // Written as a sum because text.size() - word.size() would wrap around for a word longer than
  // the text. An empty word matches at 0, even in an empty text.
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < word.size() && fold(text[at + i]) == fold(word[i])) ++i;
    if (i == word.size()) return static_cast<std::ptrdiff_t>(at);
  }
  return kNone;
}

TEST(WordFinder, agrees_with_a_plain_scan_on_random_texts_in_both_modes) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20240611);
  const std::string alphabet = "abAB\n";
  auto random_text = [&](std::size_t max) {
    // Lengths run from 0 to max, so empty words and words longer than their text come up too.
    std::string text(random() % (max + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text = random_text(40);
    std::string word = random_text(5);
    for (bool ignore_case : {false, true}) {
      ASSERT_EQ(Offset(WordFinder(word, ignore_case), text), NaiveOffset(text, word, ignore_case))
          << "text '" << text << "' word '" << word << "' ignore_case " << ignore_case;
    }
  }
}

TEST(WordFinder, never_reports_a_hit_that_runs_past_the_end_it_was_given) {
  std::string text = "xxfoo";
  WordFinder finder("foo", false);
  // The range holds only "xxfo", while the missing 'o' lies right behind it in memory; reading one
  // byte too far would report a hit at 2.
  EXPECT_EQ(finder.Find(text.data(), text.data() + 4), nullptr);
  WordFinder folded("FOO", true);
  EXPECT_EQ(folded.Find(text.data(), text.data() + 4), nullptr);
}

}  // namespace
