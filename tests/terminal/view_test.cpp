// What the view decides without a terminal: the word that YMSVC_Word
// hands out and where the screen stands over a file.
#include <gtest/gtest.h>

#include "standin/terminal/painter.h"
#include "standin/terminal/terminal_face.h"
#include "standin/terminal/view_timings.h"
#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

struct WordCase {
  const char* line;
  std::size_t column;
  const char* word;
};

TEST(WordAtTest, TheWordAtOrJustBeforeTheCursor) {
  const WordCase cases[] = {
      {"if (!stack_push(&s, 1))", 8, "stack_push"},
      {"if (!stack_push(&s, 1))", 5, "stack_push"},   // on its first letter
      {"if (!stack_push(&s, 1))", 15, "stack_push"},  // on the '(' after it
      {"a  b", 2, ""},                                 // between two blanks
      {"word", 4, "word"},                             // at the line's end
      {"", 0, ""},
  };
  for (const WordCase& row : cases) EXPECT_EQ(WordAt(row.line, row.column), row.word) << row.line << " @" << row.column;
  EXPECT_EQ(WordAt(Cp932("x = 表示;"), 4), Cp932("表示"));
}

OpenFile Lines(int count) {
  OpenFile file;
  file.name = "T.C";
  for (int i = 1; i <= count; ++i) file.lines.push_back("line " + std::to_string(i));
  return file;
}

TEST(FollowCursorTest, AFileNotShownBeforeIsShownWithTheCursorInTheMiddle) {
  ViewState view;
  OpenFile file = Lines(100);
  file.cursor = 50;
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 40);
}

TEST(FollowCursorTest, AStepKeepsTheMarginAndAJumpRecentres) {
  ViewState view;
  OpenFile file = Lines(100);
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 1);
  file.cursor = 17;  // the 17th of 20 rows: three left below it
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 1);
  file.cursor = 18;
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 2);
  file.cursor = 22;  // one past the screen's last row
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 6);
  file.cursor = 8;  // back up, within the margin of the top edge
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 5);
  file.cursor = 80;
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 70);
}

// ^B back to a line of a short file that an earlier screen had scrolled:
// the whole file is shown again, not a window that hides its first lines.
TEST(FollowCursorTest, AFileThatFitsIsShownWholeWhereverTheViewStood) {
  ViewState view;
  OpenFile file = Lines(27);
  file.cursor = 25;
  FollowCursor(view, file, 28, 80);
  EXPECT_EQ(view.top, 1);
  view.top = 6;  // as a page down had left it
  FollowCursor(view, file, 28, 80);
  EXPECT_EQ(view.top, 1);
  OpenFile other = Lines(27);
  other.name = "U.C";
  other.cursor = 27;
  FollowCursor(view, other, 28, 80);
  EXPECT_EQ(view.top, 1) << "a file shown for the first time";
}

TEST(FollowCursorTest, NeverScrollsFurtherThanTheEndLineNeeds) {
  ViewState view;
  OpenFile file = Lines(100);
  file.cursor = 99;  // a jump near the end: no half screen of '~'
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 82);
  file.cursor = 101;  // the end line, on the last row
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.top, 82);
}

TEST(FollowCursorTest, ASmallScreenKeepsWhatMarginItCan) {
  ViewState view;
  OpenFile file = Lines(100);
  file.cursor = 10;
  FollowCursor(view, file, 3, 80);
  EXPECT_EQ(view.top, 9) << "one row each side of the cursor";
  file.cursor = 11;
  FollowCursor(view, file, 3, 80);
  EXPECT_EQ(view.top, 10);
  FollowCursor(view, file, 1, 80);
  EXPECT_EQ(view.top, 11);
}

TEST(FollowCursorTest, ACursorMovedFromElsewhereStartsAtTheLinesStart) {
  ViewState view;
  OpenFile file = Lines(10);
  FollowCursor(view, file, 20, 80);
  view.column = 4;
  view.shown_cursor = file.cursor;  // the view's own move
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.column, 4u);
  file.cursor = 5;  // Korvo's jump
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.column, 0u);
}

TEST(FollowCursorTest, AJumpStandsOnTheSearchedWordWhereTheLineHoldsIt) {
  const struct {
    std::string line, word;
    std::size_t column;
  } cases[] = {
      {"        if (!stack_push(&s, 1))", "stack_push", 13},
      {"int STACK_PUSH(void);", "stack_push", 4},  // letter case aside
      {"no word here", "stack_push", 0},
      {"anything", "", 0},
      // Not inside a double-byte character: 0x82 0x61 is one character.
      {"\x82\x61" "a", "a", 2},
  };
  for (const auto& row : cases) {
    ViewState view;
    view.search_word = row.word;
    OpenFile file = Lines(10);
    file.lines[4] = row.line;
    FollowCursor(view, file, 20, 80);
    file.cursor = 5;  // Korvo's jump
    FollowCursor(view, file, 20, 80);
    EXPECT_EQ(view.column, row.column) << row.line;
  }
}

TEST(FollowCursorTest, ALongLineScrollsSidewaysToTheCursor) {
  ViewState view;
  OpenFile file = Lines(1);
  file.lines[0] = std::string(200, 'x');
  FollowCursor(view, file, 20, 80);
  view.column = 150;
  view.shown_cursor = file.cursor;
  FollowCursor(view, file, 20, 80);
  EXPECT_EQ(view.left, 71);
}

TEST(ScrollCoverTest, TheHelpScrollsDownAndTheLogBackAndOtherKeysDoNot) {
  ViewState view;
  view.help = true;
  EXPECT_TRUE(view.ScrollCover(PlainKey(KeyKind::kPageDown), 20));
  EXPECT_TRUE(view.ScrollCover(PlainKey(KeyKind::kUp), 20));
  EXPECT_EQ(view.cover_scroll, 19);
  EXPECT_FALSE(view.ScrollCover(ControlKey('Q'), 20)) << "a key that closes the help";
  view.Uncover();
  EXPECT_EQ(view.cover_scroll, 0);
  view.log_shown = true;  // the newest rows first: Up goes back in time
  EXPECT_TRUE(view.ScrollCover(PlainKey(KeyKind::kUp), 20));
  EXPECT_TRUE(view.ScrollCover(PlainKey(KeyKind::kPageUp), 20));
  EXPECT_EQ(view.cover_scroll, 21);
}

TEST(PercentileTest, TakesTheNearestRank) {
  std::vector<int64_t> steps;
  for (int64_t i = 100; i >= 1; --i) steps.push_back(i);  // in any order
  EXPECT_EQ(Percentile(steps, 50), 50);
  EXPECT_EQ(Percentile(steps, 95), 95);
  EXPECT_EQ(Percentile(steps, 100), 100);
  EXPECT_EQ(Percentile({7}, 95), 7);
  EXPECT_EQ(Percentile({}, 95), 0);
}

}  // namespace
}  // namespace standin::terminal
