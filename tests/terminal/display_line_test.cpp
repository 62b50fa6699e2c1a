/*
 * Turns CP932 bytes into glyphs with a byte length, a column and a width, and checks that the line
 * they form can be mapped, drawn and wrapped. Most texts start as UTF-8, pass through Cp932 and
 * then RenderCp932; the result is compared glyph by glyph or as the joined text from Drawn. The
 * wrapping cases at the end measure the same kind of rendered line in columns, not bytes.
 */
#include "standin/terminal/display_line.h"

#include <gtest/gtest.h>

#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

std::string Drawn(const DisplayLine& line) {
  std::string text;
  for (const Glyph& glyph : line.glyphs) text += glyph.text;
  return text;
}

TEST(DisplayLineTest, DoubleByteCharactersShowAsOneWideCharacterEach) {
  // 表 is 95h 5Ch: its second byte is a backslash when read alone.
  std::string bytes = Cp932("表示 a");
  DisplayLine line = RenderCp932(bytes);
  EXPECT_EQ(Drawn(line), "表示 a");
  ASSERT_EQ(line.glyphs.size(), 4u);
  EXPECT_EQ(line.glyphs[0].length, 2u);
  EXPECT_EQ(line.glyphs[0].width, 2);
  EXPECT_EQ(line.glyphs[1].column, 2);
  // Two wide characters, a blank and a letter: 2 + 2 + 1 + 1.
  EXPECT_EQ(line.width, 6);
}

TEST(DisplayLineTest, BytesAndColumnsMapBothWaysAtCharacterStarts) {
  std::string bytes = Cp932("a表b");
  // The bytes are a at 0, 表 at 1 and 2, b at 3; the columns happen to run the same way, since 表 is
  // two bytes long and two columns wide.
  DisplayLine line = RenderCp932(bytes);
  EXPECT_EQ(ColumnOfByte(line, 0), 0);
  EXPECT_EQ(ColumnOfByte(line, 1), 1);
  EXPECT_EQ(ColumnOfByte(line, 2), 1);  // inside 表: its own column
  EXPECT_EQ(ColumnOfByte(line, 3), 3);
  EXPECT_EQ(ColumnOfByte(line, 4), 4);  // the end
  EXPECT_EQ(ByteAtColumn(line, 2, bytes.size()), 1u);  // the second half of 表
  EXPECT_EQ(ByteAtColumn(line, 3, bytes.size()), 3u);
  // A column past the text gives the size passed in, here 4.
  EXPECT_EQ(ByteAtColumn(line, 40, bytes.size()), bytes.size());
}

TEST(DisplayLineTest, TabsRunToTheNextStop) {
  DisplayLine line = RenderCp932("ab\tc\t");
  // The tab starts at column 2 and fills up to column 8, so it is 6 wide; the one after c starts
  // at 9 and needs 7 to reach 16.
  EXPECT_EQ(line.glyphs[2].width, 6);
  EXPECT_EQ(line.glyphs[3].column, 8);
  EXPECT_EQ(line.glyphs[4].width, 7);
  EXPECT_EQ(line.width, 16);
}

TEST(DisplayLineTest, HalfWidthKatakanaTakesOneColumn) {
  DisplayLine line = RenderCp932("\xB1\xB2");
  EXPECT_EQ(Drawn(line), "ｱｲ");
  EXPECT_EQ(line.width, 2);
}

struct EscapedCase {
  const char* name;
  std::string bytes;
  std::string drawn;
};

TEST(DisplayLineTest, BytesThatAreNoCharacterShowEscapedOneByOne) {
  const EscapedCase cases[] = {
      {"control byte", "a\x01", "a^A"},
      {"DEL", "\x7F", "^?"},
      {"lone lead byte at the end", "a\x82", "a\\x82"},
      {"lead byte before a blank", "\x81 x", "\\x81 x"},
      {"unassigned byte", "\xFF", "\\xFF"},
  };
  for (const EscapedCase& row : cases) {
    DisplayLine line = RenderCp932(row.bytes);
    EXPECT_EQ(Drawn(line), row.drawn) << row.name;
    // The escaped glyph stands last in "a\x01" but first in "\x81 x", so either end of the line
    // may hold it.
    EXPECT_TRUE(line.glyphs.front().escaped || line.glyphs.back().escaped) << row.name;
    // An escape counts with each character it is drawn with: a and \x82 together take 5 columns.
    EXPECT_EQ(line.width, Utf8Width(row.drawn)) << row.name;
  }
}

TEST(WrapColumnsTest, BreaksAfterABlankWhereItCanAndNeverSplitsAWideCharacter) {
  struct Case {
    const char* utf8;
    int columns, max_rows;
    // The column at which each row begins; even an empty text has one row, starting at 0.
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"short", 10, 3, {0}},
      {"exactly 10", 10, 3, {0}},
      {"one two three four", 10, 3, {0, 8}},        // "one two " | "three four"
      {"abcdefghijklmno", 10, 3, {0, 10}},          // no blank: cut at the edge
      {"a b c d e f g h i j k l m n", 4, 2, {0, 4}},  // the rest cut off
      {"ab 表示表示表示", 8, 3, {0, 3, 11}},       // "ab " | 4 wide ones | the last
      {"", 10, 3, {0}},
  };
  for (const Case& row : cases)
    EXPECT_EQ(WrapColumns(RenderCp932(Cp932(row.utf8)), row.columns, row.max_rows), row.starts) << row.utf8;
}

}  // namespace
}  // namespace standin::terminal
