/*
 * Runs the line scanner over texts in memory and compares the lines it reports, their numbers and
 * its count of line ends with tables, a plain splitter and std::count. A collector copies the hits
 * out, and two helpers wrap the scanning calls so that one table checks both. The LF counter is
 * tested apart, with bytes and lengths chosen to upset a count of many bytes at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tools/izgrep/line_scan.h"

namespace {

using izgrep::WordFinder;
using namespace std::string_literals;

struct Hit {
  uint64_t line;
  std::string text;
  bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hit& hit) { return os << hit.line << ":[" << hit.text << "]"; }

class Collector : public izgrep::HitSink {
 public:
  // The text is only a view, so it is copied: the hits are handed back and compared after the scan
  // has ended.
  void OnHit(uint64_t line_number, std::string_view text) override { hits.push_back({line_number, std::string(text)}); }
  std::vector<Hit> hits;
};

struct Scan {
  std::vector<Hit> hits;
  uint64_t line_ends;
};

Scan ScanText(const std::string& text, const std::string& word, uint64_t first_line = 1, bool ignore_case = false) {
  Collector collector;
  WordFinder finder(word, ignore_case);
  uint64_t ends = izgrep::ScanLines(finder, text.data(), text.data() + text.size(), first_line, collector);
  return {collector.hits, ends};
}

struct ScanCase {
  const char* what;
  std::string text;
  std::string word;
  std::vector<Hit> expected;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.what; }

class ScanLinesCases : public testing::TestWithParam<ScanCase> {};

std::vector<Hit> ScanFinalText(const std::string& text, const std::string& word) {
  Collector collector;
  izgrep::ScanFinalLines(WordFinder(word, false), text.data(), text.data() + text.size(), 1, collector);
  return collector.hits;
}

TEST_P(ScanLinesCases, reports_each_matching_line_once_with_its_number) {
  const ScanCase& c = GetParam();
  EXPECT_EQ(ScanText(c.text, c.word).hits, c.expected) << c.what;
  EXPECT_EQ(ScanFinalText(c.text, c.word), c.expected) << c.what;
}

// A CR right before a LF belongs to the line end, so "a\r" is not found in "xa\r\n", while in
// "a\rb" the CR is text and matches. The empty word is found in each of three lines; what follows
// the last LF is no fourth, and an empty buffer has no line at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanLinesCases,
    testing::Values(
        ScanCase{"plain lines", "a\nfoo\nb\nxfoo\n", "foo", {{2, "foo"}, {4, "xfoo"}}},
        ScanCase{"two hits on one line", "foo foo\n", "foo", {{1, "foo foo"}}},
        ScanCase{"last line without LF", "a\nb foo", "foo", {{2, "b foo"}}},
        ScanCase{"CR LF line ends", "a\r\nfoo\r\n", "foo", {{2, "foo"}}},
        ScanCase{"a CR at the end of a file without LF", "foo\r", "foo", {{1, "foo"}}},
        ScanCase{"a CR inside a line stays", "f\roo\rfoo\n", "foo", {{1, "f\roo\rfoo"}}},
        ScanCase{"word across a LF", "xa\nby\n", "a\nb", {}},
        ScanCase{"word across CR LF", "xa\r\nb\n", "a\r", {}},
        ScanCase{"word ending in a CR that is text", "a\rb\n", "a\r", {{1, "a\rb"}}},
        ScanCase{"empty lines count", "\n\n\nfoo\n", "foo", {{4, "foo"}}},
        ScanCase{"empty word matches every line but no line after the last LF", "a\n\r\nb\n", "",
                 {{1, "a"}, {2, ""}, {3, "b"}}},
        ScanCase{"empty buffer", "", "", {}},
        ScanCase{"hit at the very start and end", "foo\nbar\nfoo", "foo", {{1, "foo"}, {3, "foo"}}}), ReadableCaseName());

TEST(ScanLines, numbers_from_the_first_line_number_and_returns_the_line_ends_it_saw) {
  Scan scan = ScanText("a\nfoo\nb\n", "foo", 41);
  EXPECT_EQ(scan.hits, (std::vector<Hit>{{42, "foo"}}));
  EXPECT_EQ(scan.line_ends, 3u);
  EXPECT_EQ(ScanText("a\nb", "zzz", 1).line_ends, 1u);
  EXPECT_EQ(ScanText("x\nfoo", "foo", 1).line_ends, 1u);
}

TEST(ScanLines, folds_case_with_a_case_blind_finder) {
  EXPECT_EQ(ScanText("Foo\nfOO\nbar\n", "foo", 1, true).hits, (std::vector<Hit>{{1, "Foo"}, {2, "fOO"}}));
}

// A reference that splits the text into lines first.
std::vector<Hit> NaiveScan(const std::string& text, const std::string& word) {
  std::vector<Hit> hits;
  std::size_t start = 0;
  for (uint64_t line = 1; start < text.size(); ++line) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::string body = text.substr(start, end - start);
    // Only one CR goes with the line end. An empty word is found at 0 in each body, so each line
    // is a hit, as the scanner must have it.
    if (!body.empty() && body.back() == '\r') body.pop_back();
    if (body.find(word) != std::string::npos) hits.push_back({line, body});
    start = end + 1;
  }
  return hits;
}

TEST(ScanLines, agrees_with_splitting_into_lines_first_on_random_texts) {
  // The fixed seed makes a failure repeatable. Four different bytes and words of 0 to 4 bytes make
  // hits, empty words and line ends inside words frequent.
  std::mt19937 random(7);
  const std::string alphabet = "ab\n\r";
  auto random_text = [&](std::size_t max) {
    std::string text(random() % (max + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text = random_text(60);
    std::string word = random_text(4);
    ASSERT_EQ(ScanText(text, word).hits, NaiveScan(text, word)) << "word '" << word << "'";
  }
}

TEST(CountLineEnds, counts_every_lf_whatever_bytes_surround_it) {
  // 0x0A next to bytes whose low seven bits or high bit could fool a
  // word-at-a-time count: 0x8A, 0x0B, 0x09, 0xFF, 0x00.
  std::string text = "\n\x8A\n\x0B\x09\n\xFF\x00\n\n"s;
  text += std::string(37, '\x8A') + "\n" + std::string(3, '\xFF');
  EXPECT_EQ(izgrep::CountLineEnds(text.data(), text.data() + text.size()), 6u);
  // Nine starting points in a row cover each alignment within eight bytes.
  for (std::size_t skip = 0; skip < 9; ++skip) {
    EXPECT_EQ(izgrep::CountLineEnds(text.data() + skip, text.data() + text.size()),
              static_cast<uint64_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(skip), text.end(), '\n')));
  }
}

TEST(CountLineEnds, counts_long_runs_of_lf_without_its_counters_overflowing) {
  // Counters of one byte per lane would wrap after 255 blocks of LF.
  for (std::size_t size : {4079u, 4080u, 4096u, 100000u}) {
    std::string all_lf(size, '\n');
    EXPECT_EQ(izgrep::CountLineEnds(all_lf.data(), all_lf.data() + size), size);
    std::string every_third(size, 'x');
    for (std::size_t i = 0; i < size; i += 3) every_third[i] = '\n';
    // The LFs are at 0, 3, 6 and so on. Starting at 1 leaves out the first, so 4096 bytes give
    // 4095 / 3 = 1365.
    EXPECT_EQ(izgrep::CountLineEnds(every_third.data() + 1, every_third.data() + size), (size - 1) / 3);
  }
}

}  // namespace
