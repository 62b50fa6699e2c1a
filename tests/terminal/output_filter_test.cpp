// What a command prints reaches the terminal with every control byte and
// escape sequence made visible, line ends, tabs and plain colour aside,
// however the bytes are split into reads.
#include <gtest/gtest.h>

#include "standin/terminal/output_filter.h"

namespace standin::terminal {
namespace {

std::string Filtered(const std::string& bytes, std::size_t piece) {
  OutputFilter filter;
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
      {"\x1b[1;4;97;100mz", "\x1b[1;4;97;100mz\x1b[0m"},
      // Blink, hidden text and extended colours do not.
      {"\x1b[5m\x1b[8m\x1b[38;5;1m", "^[[5m^[[8m^[[38;5;1m"},
      {"\x1b[2K", "^[[2K"},
      {"\x1b[" + std::string(40, '1') + "m", "^[[" + std::string(40, '1') + "m"},
      {"cut \x1b[1", "cut ^[[1"},
  };
  for (const auto& row : cases)
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}})
      EXPECT_EQ(Filtered(row.bytes, piece), row.shown) << row.shown << " in pieces of " << piece;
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
