/*
 * Checks ScanToken, which copies the next token of a text into a buffer of limited size, returns a
 * pointer to the byte that ended it and reports whether the token had to be cut. A table of short
 * inputs settles blanks, terminators and quote marks with ample room. The capacity tests then use
 * a destination between guard bytes, and the last group repeats the main rules on inputs of more
 * than two thousand bytes. Where the cut flag is checked, it mostly starts as the opposite of the
 * expected value, so a flag left unwritten fails the test.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/case_name.h"
#include "results/token_scanner.h"

namespace {

// Gives control bytes, bytes from 7Fh up and the backslash as \x and two hex digits, so a tab
// shows as \x09. The backslash is included so that text which merely looks like an escape stays
// different from the byte itself.
std::string Escaped(const std::string& text) {
  std::string shown;
  // Taken as unsigned, so that bytes from 80h up do not turn negative and print as more than two
  // digits.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char code[8];
      snprintf(code, sizeof code, "\\x%02x", c);
      shown += code;
    }
  }
  return shown;
}

// Input and token are C strings, so a case cannot hold a NUL before its end.
struct ScanCase {
  const char* input;
  uint16_t tokenClass;
  const char* token;
  size_t stop;  // offset in input of the byte that ended the token
};

// The class is shown as well, because the same input appears under several classes with different
// results.
void PrintTo(const ScanCase& scan, std::ostream* out) {
  *out << '"' << Escaped(scan.input) << "\" class " << scan.tokenClass;
}

class ScanTokenTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTokenTable, yields_the_token_and_stops_on_the_byte_that_ended_it) {
  const ScanCase& scan = GetParam();
  char token[64];
  // Starts as true, so ScanToken must clear it. The tokens in the table all fit in 64 bytes.
  bool cut = true;
  const char* stop = ScanToken(token, sizeof token, scan.input, scan.tokenClass, cut);
  EXPECT_EQ(Escaped(token), Escaped(scan.token));
  EXPECT_EQ(stop - scan.input, static_cast<ptrdiff_t>(scan.stop));
  EXPECT_FALSE(cut);
}

constexpr uint16_t kBlank = kBlankClass, kColon = kColonClass, kParen = kParenthesisClass;

// A traced case: in AB"C D"E the quote marks are at offsets 2 and 6. They are dropped, the blank
// at 4 is kept because it is quoted, and the scan runs to the NUL at 8, giving "ABC DE". In the
// input of a quoted blank, a blank and X, the quoted blank is copied but does not start the token,
// so the blank at 3 is skipped and X follows directly, giving " X" and stop 5.
INSTANTIATE_TEST_SUITE_P(EdgeCases, ScanTokenTable, testing::Values(
    // Nothing to take: the stop is the input's NUL.
    ScanCase{"", kBlank, "", 0},
    ScanCase{"", kColon, "", 0},
    ScanCase{"", kParen, "", 0},
    ScanCase{" \t ", kBlank, "", 3},
    // Leading blanks are skipped, the blank after the token ends it.
    ScanCase{"  SUB.C 12", kBlank, "SUB.C", 7},
    ScanCase{"AB\tCD", kBlank, "AB", 2},
    // ':' ends a token only in class 1, parentheses only in class 2.
    ScanCase{"C:\\SRC\\SUB.C 12", kBlank, "C:\\SRC\\SUB.C", 12},
    ScanCase{"C:\\SRC\\SUB.C 12", kColon, "C", 1},
    ScanCase{"C:\\SRC\\SUB.C 12", kParen, "C:\\SRC\\SUB.C", 12},
    ScanCase{":12", kColon, "", 0},
    ScanCase{":12", kBlank, ":12", 3},
    ScanCase{"SUB.C(12)", kParen, "SUB.C", 5},
    ScanCase{"12)", kParen, "12", 2},
    ScanCase{"SUB.C(12)", kColon, "SUB.C(12)", 9},
    ScanCase{"(12", kParen, "", 0},
    ScanCase{")", kParen, "", 0},
    // Any class but 1 and 2 adds no terminator.
    ScanCase{"C:X(1) Y", 3, "C:X(1)", 6},
    ScanCase{"C:X(1) Y", 0xFFFF, "C:X(1)", 6},
    // Quote marks group and are dropped.
    ScanCase{"\"MY FILE.C\" 12", kBlank, "MY FILE.C", 11},
    ScanCase{"AB\"C D\"E", kBlank, "ABC DE", 8},
    ScanCase{"\"A\tB\"", kBlank, "A\tB", 5},
    ScanCase{"\"A\" B", kBlank, "A", 3},
    ScanCase{"\"AB CD", kBlank, "AB CD", 6},
    // Neither an empty pair nor a quoted blank starts the token, so the
    // unquoted blank after them is still a leading one.
    ScanCase{"\"\" X", kBlank, "X", 4},
    ScanCase{"\" \" X", kBlank, " X", 5},
    ScanCase{"\" \"X Y", kBlank, " X", 4},
    // Fixed and class terminators end the token inside quotes and before
    // it has started.
    ScanCase{"\"A;B\"", kBlank, "A", 2},
    ScanCase{"\"A\nB\"", kBlank, "A", 2},
    ScanCase{"\"C:\\X\"", kColon, "C", 2},
    ScanCase{"\"C:\\X\"", kBlank, "C:\\X", 6},
    ScanCase{"\":X\"", kColon, "", 1},
    ScanCase{";X", kBlank, "", 0},
    ScanCase{"\nX", kBlank, "", 0},
    ScanCase{"  \rX", kBlank, "", 2},
    ScanCase{"SUB.C;12", kBlank, "SUB.C", 5},
    ScanCase{"SUB.C;12", kColon, "SUB.C", 5},
    ScanCase{"SUB.C;12", kParen, "SUB.C", 5},
    ScanCase{"12\r\n", kColon, "12", 2},
    ScanCase{"SUB.C\n", kParen, "SUB.C", 5},
    // Other control bytes and bytes 80h to FFh are ordinary and start the
    // token; the second byte of a double-byte character is one of them.
    ScanCase{"\x01\x0b\x0c\x7f\x80\xff X", kBlank, "\x01\x0b\x0c\x7f\x80\xff", 6},
    ScanCase{"\x01 X", kBlank, "\x01", 1},
    ScanCase{"\x95\x5c\x83\x40:X", kColon, "\x95\x5c\x83\x40", 4}), ReadableCaseName());

// The destination sits between guard bytes, so a write past its capacity
// (or before it) shows.
class GuardedDestination {
 public:
  // With a capacity of 4 the buffer is 36 bytes: guards at 0 to 15 and 20 to 35, and the
  // destination at 16 to 19. The tests' inputs hold no fill byte, so any byte copied out of bounds
  // is noticed.
  explicit GuardedDestination(uint16_t capacity) : capacity_(capacity), bytes_(capacity + 2 * kGuard, kFill) {}
  char* data() { return bytes_.data() + kGuard; }
  uint16_t capacity() const { return capacity_; }
  // The length is bounded by the capacity, so a missing NUL does not make this read on into the
  // guard.
  std::string text() { return std::string(data(), strnlen(data(), capacity_)); }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kFill || bytes_[kGuard + capacity_ + i] != kFill) return false;
    return true;
  }
  // Unlike GuardsIntact this covers the destination too, so it holds only if nothing at all was
  // written.
  bool Untouched() const {
    for (char c : bytes_)
      if (c != kFill) return false;
    return true;
  }

 private:
  static constexpr size_t kGuard = 16;
  static constexpr char kFill = '#';
  uint16_t capacity_;
  std::vector<char> bytes_;
};

// Room for 4 holds three bytes and the NUL. The stop is still the blank at offset 8, not the place
// of the cut, so a caller can go on with the next field.
TEST(ScanTokenCapacity, cuts_a_long_token_and_still_stops_on_its_real_terminator) {
  GuardedDestination token(4);
  bool cut = false;
  const char* input = "ABCDEFGH IJ";
  EXPECT_EQ(ScanToken(token.data(), token.capacity(), input, kBlankClass, cut), input + 8);
  EXPECT_EQ(token.text(), "ABC");
  EXPECT_TRUE(cut);
  EXPECT_TRUE(token.GuardsIntact());
}

// The exact fit: three bytes and the NUL fill all 4, and this must not count as a cut.
TEST(ScanTokenCapacity, keeps_a_token_of_capacity_minus_one_whole) {
  GuardedDestination token(4);
  bool cut = true;
  ScanToken(token.data(), token.capacity(), "ABC DEF", kBlankClass, cut);
  EXPECT_EQ(token.text(), "ABC");
  EXPECT_FALSE(cut);
  EXPECT_TRUE(token.GuardsIntact());
}

// Two blanks and four quote marks are passed over and three bytes are copied. Counting any of the
// others against the room would cut the token.
TEST(ScanTokenCapacity, counts_only_copied_bytes_not_skipped_blanks_or_quote_marks) {
  GuardedDestination token(4);
  bool cut = true;
  ScanToken(token.data(), token.capacity(), "  \"AB\"\"C\" D", kBlankClass, cut);
  EXPECT_EQ(token.text(), "ABC");
  EXPECT_FALSE(cut);
}

TEST(ScanTokenCapacity, with_room_for_the_nul_alone_reports_any_nonempty_token_as_cut) {
  struct {
    const char* input;
    bool cut;
  } cases[] = {{"A", true}, {"", false}, {"  ;X", false}, {"\" \"", true}};
  // With a capacity of 1, "A" loses its only byte and is cut, while the empty input and the one
  // ended at once by ';' lose nothing. The quoted blank is a byte of the token although it does
  // not start it, so dropping it is a cut.
  for (const auto& scan : cases) {
    GuardedDestination token(1);
    bool cut = !scan.cut;
    ScanToken(token.data(), token.capacity(), scan.input, kBlankClass, cut);
    EXPECT_EQ(token.text(), "") << Escaped(scan.input);
    EXPECT_EQ(cut, scan.cut) << Escaped(scan.input);
    EXPECT_TRUE(token.GuardsIntact());
  }
}

// With a capacity of 0 there is no room even for the NUL, so the buffer must stay as it was. The
// scan still runs its course: two blanks and the five bytes of SUB.C put the stop at offset 7.
TEST(ScanTokenCapacity, with_no_room_writes_nothing_and_reports_a_cut) {
  GuardedDestination token(0);
  bool cut = false;
  const char* input = "  SUB.C 12";
  EXPECT_EQ(ScanToken(token.data(), 0, input, kBlankClass, cut), input + 7);
  EXPECT_TRUE(cut);
  EXPECT_TRUE(token.Untouched());
}

// The flag argument may be left out, and then only the text tells of the cut: 63 of the 100 bytes
// are kept, with the NUL in the last place.
TEST(ScanTokenCapacity, cuts_the_same_way_without_the_cut_flag) {
  GuardedDestination token(64);
  const std::string input = std::string(100, 'N') + " 12";
  EXPECT_EQ(ScanToken(token.data(), token.capacity(), input.c_str(), kBlankClass), input.c_str() + 100);
  EXPECT_EQ(token.text(), std::string(63, 'N'));
  EXPECT_TRUE(token.GuardsIntact());
}

// Inputs beyond 2047 characters are scanned whole, as shorter ones are.
TEST(ScanTokenLongInput, skips_leading_blanks_past_two_thousand_bytes) {
  // 3000 blanks and the five bytes of SUB.C put the stop at 3005.
  const std::string input = std::string(3000, ' ') + "SUB.C 12";
  char token[64];
  EXPECT_EQ(ScanToken(token, sizeof token, input.c_str(), kBlankClass), input.c_str() + 3005);
  EXPECT_STREQ(token, "SUB.C");
}

TEST(ScanTokenLongInput, takes_a_token_longer_than_two_thousand_bytes_whole_when_it_fits) {
  const std::string input = std::string(3000, 'T');
  // 3001 is the smallest capacity that holds 3000 bytes and their NUL.
  GuardedDestination token(3001);
  bool cut = true;
  EXPECT_EQ(ScanToken(token.data(), token.capacity(), input.c_str(), kBlankClass, cut),
            input.c_str() + 3000);
  EXPECT_EQ(token.text(), input);
  EXPECT_FALSE(cut);
  EXPECT_TRUE(token.GuardsIntact());
}

TEST(ScanTokenLongInput, stops_on_the_real_terminator_of_a_long_token_it_cuts) {
  // The ';' ends a token in the colon class too, and it lies far behind the 63 bytes that fit, so
  // the scan must go on to 2500 after copying has stopped.
  const std::string input = std::string(2500, 'T') + ";12";
  char token[64];
  bool cut = false;
  EXPECT_EQ(ScanToken(token, sizeof token, input.c_str(), kColonClass, cut), input.c_str() + 2500);
  EXPECT_EQ(std::string(token), std::string(63, 'T'));
  EXPECT_TRUE(cut);
}

TEST(ScanTokenLongInput, keeps_quoting_across_the_two_thousand_byte_mark) {
  // The opening quote is at 2040 and the closing one at 2052, with the second run of blanks at
  // 2047 to 2050. If the quoted state were lost on the way, the token would end at one of these
  // blanks instead of the one at 2053.
  const std::string input = std::string(2040, ' ') + "\"A    B    C\" D";
  char token[64];
  EXPECT_EQ(ScanToken(token, sizeof token, input.c_str(), kBlankClass), input.c_str() + 2053);
  EXPECT_STREQ(token, "A    B    C");
}

}  // namespace
