/*
 * Checks a text field whose capacity and cursor count code page 932 bytes, one of them kept for a
 * NUL, while typing, moving, deleting and cutting treat a double-byte character as one.
 */
#include "standin/terminal/text_field.h"

#include <gtest/gtest.h>

#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

TEST(TextFieldTest, TheCapacityCountsTheProgramsNulByte) {
  TextField field(4);
  EXPECT_TRUE(field.Insert("a"));
  EXPECT_TRUE(field.Insert("b"));
  EXPECT_FALSE(field.Insert(Cp932("表")));  // two bytes, one left
  EXPECT_TRUE(field.Insert("c"));
  EXPECT_FALSE(field.Insert("d"));
  EXPECT_EQ(field.text(), "abc");
}

TEST(TextFieldTest, AnOfferedTextIsCutAtACharacterBoundary) {
  TextField field(4, Cp932("a表示"));
  EXPECT_EQ(field.text(), Cp932("a表"));
  EXPECT_EQ(field.cursor(), 3u);
}

TEST(TextFieldTest, EditingMovesByWholeCharacters) {
  // The cursor starts behind the last character, at byte 5; Left passes both bytes of 示 and stops
  // at 3.
  TextField field(64, Cp932("表a示"));
  field.Left();
  EXPECT_EQ(field.cursor(), 3u);
  field.Backspace();
  EXPECT_EQ(field.text(), Cp932("表示"));
  field.Home();
  field.Delete();
  EXPECT_EQ(field.text(), Cp932("示"));
  field.Right();
  EXPECT_EQ(field.cursor(), 2u);
  field.Clear();
  EXPECT_EQ(field.text(), "");
}

}  // namespace
}  // namespace standin::terminal
