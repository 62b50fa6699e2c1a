/*
 * Edits an OpenFile in memory and checks that text, marks and cursor stay in step. A Position is a
 * line counted from 1 and a byte offset counted from 0, and each editing call returns where the
 * cursor goes next. Marks are line numbers, so each break or join has to renumber those below it.
 */
#include "standin/terminal/line_editing.h"

#include <gtest/gtest.h>

#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

OpenFile File(std::vector<std::string> lines, std::set<int> marks = {}) {
  OpenFile file;
  file.name = "T.C";
  file.lines = std::move(lines);
  file.marks = std::move(marks);
  return file;
}

TEST(LineEditingTest, BreakingALineMovesTheMarksBelowWithTheirLines) {
  OpenFile file = File({"one", "two", "three"}, {2, 3});
  EXPECT_EQ(BreakLine(file, {2, 1}), (Position{3, 0}));
  EXPECT_EQ(file.lines, (std::vector<std::string>{"one", "t", "wo", "three"}));
  EXPECT_EQ(file.marks, (std::set<int>{2, 4}));
  EXPECT_TRUE(file.changed);
}

TEST(LineEditingTest, BreakingAtTheStartPushesTheLineAndItsMarkDown) {
  OpenFile file = File({"one", "two"}, {2});
  BreakLine(file, {2, 0});
  EXPECT_EQ(file.lines, (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(file.marks, (std::set<int>{3}));
}

TEST(LineEditingTest, BackspaceAtALinesStartJoinsItToTheLineAboveWithItsMark) {
  OpenFile file = File({"one", "two", "three", "four"}, {2, 4});
  EXPECT_EQ(DeleteBefore(file, {2, 0}), (Position{1, 3}));
  EXPECT_EQ(file.lines, (std::vector<std::string>{"onetwo", "three", "four"}));
  EXPECT_EQ(file.marks, (std::set<int>{1, 3}));
}

TEST(LineEditingTest, DeleteAtALinesEndJoinsTheNextLine) {
  OpenFile file = File({"one", "two", "three"}, {3});
  EXPECT_EQ(DeleteAt(file, {1, 3}), (Position{1, 3}));
  EXPECT_EQ(file.lines, (std::vector<std::string>{"onetwo", "three"}));
  EXPECT_EQ(file.marks, (std::set<int>{2}));
}

TEST(LineEditingTest, DoubleByteCharactersAreDeletedWhole) {
  OpenFile file = File({Cp932("a表b")});
  // 表 fills bytes 1 and 2, so deleting before offset 3 must take both and end at 1; taking one
  // byte would leave half a character.
  EXPECT_EQ(DeleteBefore(file, {1, 3}), (Position{1, 1}));
  EXPECT_EQ(file.lines[0], "ab");
  file.lines[0] = Cp932("a表b");
  EXPECT_EQ(DeleteAt(file, {1, 1}), (Position{1, 1}));
  EXPECT_EQ(file.lines[0], "ab");
}

TEST(LineEditingTest, AColumnInsideADoubleByteCharacterStandsAtItsStart) {
  OpenFile file = File({Cp932("表")});
  // Offset 1 is the second byte of 表, so x goes in at 0 and the cursor ends behind it, at 1.
  EXPECT_EQ(InsertText(file, {1, 1}, "x"), (Position{1, 1}));
  EXPECT_EQ(file.lines[0], "x" + Cp932("表"));
  // The line is now x at byte 0 and 表 at bytes 1 and 2, which gives 1 as its start and 3 as the
  // next character.
  EXPECT_EQ(CharacterStart(file.lines[0], 2), 1u);
  EXPECT_EQ(NextCharacter(file.lines[0], 1), 3u);
  EXPECT_EQ(PreviousCharacter(file.lines[0], 3), 1u);
}

TEST(LineEditingTest, TypingOnTheEndLineAddsALine) {
  OpenFile file = File({"one"});
  EXPECT_EQ(InsertText(file, {2, 0}, "two"), (Position{2, 3}));
  EXPECT_EQ(file.lines, (std::vector<std::string>{"one", "two"}));
}

TEST(LineEditingTest, KeysThatChangeNothingLeaveTheFileUnchanged) {
  OpenFile file = File({"one"});
  // The start of the first line, the end of the last line and the line past the end: there is
  // nothing to join or delete at these places.
  DeleteBefore(file, {1, 0});
  DeleteAt(file, {1, 3});
  DeleteAt(file, {2, 0});
  EXPECT_FALSE(file.changed);
  EXPECT_EQ(file.lines, (std::vector<std::string>{"one"}));
}

}  // namespace
}  // namespace standin::terminal
