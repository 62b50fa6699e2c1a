// What a command prints reaches the terminal with every control byte and
// escape sequence made visible, line ends, tabs and plain colour aside,
// however the bytes are split into reads.
#include <gtest/gtest.h>

#include "standin/terminal/output_filter.h"

namespace standin::terminal {
namespace {

std::string Filtered(const std::string& bytes, std::size_t piece, TextEncoding encoding = TextEncoding::kUtf8) {
  OutputFilter filter(encoding);
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    filter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), out);
  filter.Finish(out);
  return out;
}

TEST(OutputFilterTest, ShowsControlsAndSequencesAsText) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"a.c:3: error\r\n", "a.c:3: error\r\n"},
      {"tab\there\n", "tab\there\r\n"},
      // A hostile file name: title, clipboard, clear screen, cursor moves.
      {"izgrep: \x1b]2;owned\x07: no such file\r\n", "izgrep: ^[]2;owned^G: no such file\r\n"},
      {"\x1b]52;c;ZXZpbA==\x07", "^[]52;c;ZXZpbA==^G"},
      {"\x1b[2J\x1b[H$ ", "^[[2J^[[H$ "},
      {"\x1b[?1049h\x1b[10;1H", "^[[?1049h^[[10;1H"},
      {"\x1bP1$r\x1b\\", "^[P1$r^[\\"},
      // A lone CR would let a line overwrite itself; CR LF is a line end.
      {"good\rbad\r\n", "good^Mbad\r\n"},
      {"x\r\r\n", "x\r\n"},
      {"bell\x07 del\x7f nul", std::string("bell^G del^? nul")},
      {std::string("a\0b", 3), "a^@b"},
      // UTF-8 C1 controls (CSI as U+009B), and plain UTF-8 kept.
      {"\xc2\x9b" "2J \xc3\xa9", "<9B>2J \xc3\xa9"},
      // Plain colour passes, and is ended with the output.
      {"\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K x\r\n", "\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K x\r\n\x1b[0m"},
      // Blink and extended colours do not.
      {"\x1b[5m\x1b[38;5;1m\x1b[48;2;0;0;0m", "^[[5m^[[38;5;1m^[[48;2;0;0;0m"},
      {"\x1b[2K", "^[[2K"},
      {"\x1b[" + std::string(40, '1') + "m", "^[[" + std::string(40, '1') + "m"},
      {"cut \x1b[1", "cut ^[[1"},
  };
  for (const auto& row : cases)
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}})
      EXPECT_EQ(Filtered(row.bytes, piece), row.shown) << row.shown << " in pieces of " << piece;
}

// Text can take the colour of what is behind it: a foreground equal to
// the background, inverse of the two, hidden text, black on a dark
// terminal. What could hide it goes; the rest of the sequence stays.
TEST(OutputFilterTest, LeavesOutColoursThatCanHideText) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"\x1b[30;40mx", "x"},
      {"\x1b[37;47mx", "\x1b[37mx\x1b[0m"},
      {"\x1b[97;107mx", "\x1b[97mx\x1b[0m"},
      {"\x1b[7;30;40mx", "x"},
      {"\x1b[30mx\x1b[90my", "xy"},
      {"\x1b[8mx", "x"},
      {"\x1b[7mx\x1b[27m", "x\x1b[27m\x1b[0m"},
      {"\x1b[1;4;97;100mz", "\x1b[1;4;97mz\x1b[0m"},
      {"\x1b[01;31;44merror\x1b[0m", "\x1b[01;31merror\x1b[0m\x1b[0m"},
      {"\x1b[0;7mx", "\x1b[0mx\x1b[0m"},
      {"\x1b[;8mx", "\x1b[mx\x1b[0m"},
      {"\x1b[2;3;22;23;24;39;49m", "\x1b[2;3;22;23;24;39;49m\x1b[0m"},
      // A parameter of no colour of ours still shows the whole as text.
      {"\x1b[7;5mx", "^[[7;5mx"},
  };
  for (const auto& row : cases)
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}})
      EXPECT_EQ(Filtered(row.bytes, piece), row.shown) << row.shown << " in pieces of " << piece;
}

// Bytes 80h-9Fh are C1 controls to a terminal that obeys 8-bit controls
// (9Bh CSI, 9Dh a title, 9Ch its end): shown, unless they belong to a
// character of the text's encoding.
TEST(OutputFilterTest, ShowsEightBitControlsUnlessPartOfACharacter) {
  const TextEncoding utf8 = TextEncoding::kUtf8, cp932 = TextEncoding::kCodePage932, single = TextEncoding::kSingleByte;
  const struct {
    TextEncoding encoding;
    std::string bytes, shown;
  } cases[] = {
      {utf8, "\x9b" "2J", "<9B>2J"},
      {utf8, "\x9b?25l\x9b?1049h\x9b?1000h", "<9B>?25l<9B>?1049h<9B>?1000h"},
      {utf8, "\x9d" "0;owned\x9c", "<9D>0;owned<9C>"},
      {utf8, "\x9d" "2;everything after", "<9D>2;everything after"},
      {utf8, "\x80\x9f\xa0\xff", "<80><9F>\xa0\xff"},
      // Continuation bytes of well-formed characters pass: U+06DB, U+2014,
      // U+1F600; the C1 controls as characters do not.
      {utf8, "\xdb\x9b \xe2\x80\x94 \xf0\x9f\x98\x80", "\xdb\x9b \xe2\x80\x94 \xf0\x9f\x98\x80"},
      {utf8, "\xc2\x9d" "0;t\xc2\x9c", "<9D>0;t<9C>"},
      // A character cut short, or no character: the lead byte as it is, the
      // bytes after it on their own.
      {utf8, "\xe2\x80" "2J", "\xe2<80>2J"},
      {utf8, "\xe0\x9b" "2J", "\xe0<9B>2J"},
      {utf8, "\xed\xa0\x80", "\xed\xa0<80>"},
      {utf8, "\xc3\x1b[2J", "\xc3^[[2J"},
      {utf8, "end \xe2\x80", "end \xe2<80>"},
      // Code page 932: 81h-9Fh lead a double-byte character, whose trail
      // byte may be 80h-9Fh too; alone they are controls.
      {cp932, "\x83\x7c\x95\x5c\x83\x5c\x81\x5b", "\x83\x7c\x95\x5c\x83\x5c\x81\x5b"},
      {cp932, "\x88\x9f\x81\x80", "\x88\x9f\x81\x80"},
      {cp932, "\x9b" "2J", "<9B>2J"},
      {cp932, "\x9b\x0a", "<9B>\r\n"},
      {cp932, "\x9d\x7f", "<9D>^?"},
      {cp932, "\x80\xa0\xb1\xfd", "<80>\xa0\xb1\xfd"},
      {cp932, "\xe0\x9b" "2J", "\xe0\x9b" "2J"},
      {cp932, "cut \x83", "cut <83>"},
      // One byte a character: each of them a control.
      {single, "\xdb\x9b" "2J \xe9", "\xdb<9B>2J \xe9"},
      {single, "\x83\x7c", "<83>\x7c"},
  };
  for (const auto& row : cases)
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}})
      EXPECT_EQ(Filtered(row.bytes, piece, row.encoding), row.shown) << row.shown << " in pieces of " << piece;
}

TEST(OutputFilterTest, TakesTheEncodingFromTheCodesetsName) {
  EXPECT_EQ(EncodingOfCodeset("UTF-8"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingOfCodeset("utf8"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingOfCodeset("SHIFT_JIS"), TextEncoding::kCodePage932);
  EXPECT_EQ(EncodingOfCodeset("CP932"), TextEncoding::kCodePage932);
  EXPECT_EQ(EncodingOfCodeset("ANSI_X3.4-1968"), TextEncoding::kSingleByte);
  EXPECT_EQ(EncodingOfCodeset("ISO-8859-1"), TextEncoding::kSingleByte);
  EXPECT_EQ(EncodingOfCodeset(nullptr), TextEncoding::kSingleByte);
}

TEST(OutputFilterTest, KeepsTheLastLineThatSaidSomething) {
  OutputFilter filter;
  std::string out;
  std::string bytes = "compiling\r\nsh: 1: \x1b[1mcl\x1b[0m: not found\r\n  \r\n";
  filter.Feed(bytes.data(), bytes.size(), out);
  EXPECT_EQ(filter.last_line(), "sh: 1: cl: not found");
  filter.Feed("\x1b]0;x\x07", 6, out);
  filter.Finish(out);
  EXPECT_EQ(filter.last_line(), "^[]0;x^G");
}

}  // namespace
}  // namespace standin::terminal
