// The status line at the widths people use: everything at 100 columns,
// then fields giving way in their order, the keys and "[changed]" kept.
#include <gtest/gtest.h>

#include "standin/terminal/display_line.h"
#include "standin/terminal/status_line.h"

namespace standin::terminal {
namespace {

// The numbers stay the same, so the cases differ only in name, change flag, walk text and width.
// An empty walk puts no field in the line.
StatusFields Fields(const std::string& name, bool changed, const std::string& walk = {}) {
  StatusFields fields;
  fields.has_file = true;
  fields.name = name;
  fields.changed = changed;
  fields.line = 16;
  fields.lines = 27;
  fields.column = 9;
  fields.marks_in_file = 2;
  fields.marks_in_all = 40;
  fields.files = 4;
  fields.walk = walk;
  fields.hints = {{"F1", "help"}, {"F9", "Korvo"}, {"^R", "again"}};
  return fields;
}

// Whole lines are compared, padding included. At 80 columns the file count goes and the marks
// shorten to 2/40; a walk text also costs the marks and the column. At 60 a walk takes the key
// labels, then a longer name the line number. The last name would need 65 columns, so its front is
// cut and '<' marks the place.
TEST(StatusLineTest, FieldsGiveWayInTheirOrderAndTheKeysStay) {
  const struct {
    StatusFields fields;
    int columns;
    const char* line;
  } cases[] = {
      {Fields("1:main.c", false), 100,
       " 1:main.c           line 16/27 col 9  marks 2 in file, 40 in all  files 4  F1 help F9 Korvo ^R again"},
      {Fields("1:main.c", true), 80,
       " 1:main.c [changed]      line 16/27 col 9  marks 2/40  F1 help F9 Korvo ^R again"},
      {Fields("1:main.c", true, "hit 2 of 4"), 80,
       " 1:main.c [changed]            hit 2 of 4  line 16/27  F1 help F9 Korvo ^R again"},
      {Fields("1:main.c", true), 60, " 1:main.c [changed]    line 16/27  F1 help F9 Korvo ^R again"},
      {Fields("1:main.c", true, "hit 2 of 4"), 60, " 1:main.c [changed]         hit 2 of 4  line 16/27  F1 F9 ^R"},
      {Fields("A:src/generic/tclDecls.h", true, "hit 12 of 40"), 60,
       " A:src/generic/tclDecls.h [changed]   hit 12 of 40  F1 F9 ^R"},
      {Fields("A:src/generic/compat/tclDecls.h", true, "hit 12 of 40"), 60,
       " <generic/compat/tclDecls.h [changed] hit 12 of 40  F1 F9 ^R"},
  };
  for (const auto& row : cases) {
    std::string line = StatusLine(row.fields, row.columns);
    EXPECT_EQ(line, row.line) << row.columns;
    EXPECT_LE(Utf8Width(line), row.columns);
  }
}

TEST(StatusLineTest, NeverWiderThanTheScreen) {
  for (int columns = 1; columns <= 120; ++columns) {
    for (bool changed : {false, true}) {
      std::string line = StatusLine(Fields("7:a_rather_long_file_name_of_the_sample_tree.c", changed, "hit 9 of 99"),
                                    columns);
      EXPECT_LE(Utf8Width(line), columns) << columns;
      // The name alone takes 46 columns, so at 40 it has to be cut for the keys and the change
      // mark to stay. Below that only the width is checked.
      if (columns >= 40) {
        EXPECT_NE(line.find("F1"), std::string::npos) << columns;
        EXPECT_NE(line.find("F9"), std::string::npos) << columns;
        EXPECT_EQ(line.find("[changed]") != std::string::npos, changed) << columns;
      }
    }
  }
}

TEST(WrapTextTest, BreaksAtBlanksAndIndentsWhatFollows) {
  EXPECT_EQ(WrapText("The files to search: a name or a shell pattern such as *.c. Nothing typed: the current file.",
                     60),
            (std::vector<std::string>{"The files to search: a name or a shell pattern such as *.c.",
                                      "  Nothing typed: the current file."}));
  EXPECT_EQ(WrapText("  m    mark the hits (on)", 60), (std::vector<std::string>{"  m    mark the hits (on)"}));
  // The text's own two blanks and two more make the indent of four. "after" would end at column
  // 21, one too many.
  EXPECT_EQ(WrapText("  t    tag jump after marking: ^N next hit", 20),
            (std::vector<std::string>{"  t    tag jump", "    after marking:", "    ^N next hit"}));
  // Without a blank to break at, the word is cut at the width: eight letters, then at most six
  // behind the indent.
  EXPECT_EQ(WrapText("abcdefghijklmnop", 8), (std::vector<std::string>{"abcdefgh", "  ijklmn", "  op"}));
}

TEST(WrapColumnsTest, KeepsPhrasesSetApartByTwoBlanksWhole) {
  DisplayLine line = RenderCp932("F9 runs Korvo (option string t: search and tag jump)   F1 lists the keys   ^Q quits");
  // The text is 83 columns wide. A break at the single blank in "^Q quits" would fit too, at 78,
  // but would part the key from its meaning.
  std::vector<int> starts = WrapColumns(line, 80, 3);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1], 75);  // "^Q quits" on the second row, whole
}

}  // namespace
}  // namespace standin::terminal
