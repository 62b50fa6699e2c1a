// The message line after Korvo ends: what a status means, whether hits
// were left unmarked, and the failure that explains it.
#include <gtest/gtest.h>

#include "standin/terminal/end_line.h"
#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

struct EndCase {
  // The values stand in this order: whether it started, the words for how it ended, the exit
  // status (none after a signal or a failed start), the number of lines marked, the failure
  // message in CP932 and, where given, the last line of output.
  RunEnd end;
  // Kept in UTF-8 to be readable here; the comparison converts it.
  const char* line;
};

// The line grows from left to right: how the run ended, the meaning of a known status in brackets,
// a remark on the marking, then the failure after " - " with its English after " = ". A status
// without a known meaning, such as 7, adds nothing to "exit 7".
TEST(EndLineTest, SaysWhatTheStatusMeansAndWhetherThePassStoppedEarly) {
  const std::string lost = Cp932("タグ中のファイル管理番号が見つかりません[X.H]");
  // Neighbouring rows differ in few values, to show what each one changes. With the same failure
  // and no marks, a shell's "not found" is explained while other output is only quoted. Exits 19
  // and 20 report the lines marked so far, with "1 line" in the singular; a signal after 3 marks
  // does not.
  const EndCase cases[] = {
      {{true, "exit 0", 0, 4, std::nullopt}, "Korvo ended: exit 0"},
      {{true, "exit 0", 0, 0, Cp932("マークできませんでした[]:(00000)")},
       "Korvo ended: exit 0 - マークできませんでした[]:(00000) = Marking failed"},
      // Nothing marked, and the commands' last line says why.
      {{true, "exit 0", 0, 0, Cp932("マークできませんでした[]:(00000)"), "sh: 1: cl: not found"},
       "Korvo ended: exit 0; nothing was marked: the command was not found (sh: 1: cl: not found) - "
       "マークできませんでした[]:(00000) = Marking failed"},
      {{true, "exit 0", 0, 0, Cp932("マークできませんでした[]:(00000)"), "izgrep: *.xyz: No such file or directory"},
       "Korvo ended: exit 0; nothing was marked; the last line of output: izgrep: *.xyz: No such file or directory - "
       "マークできませんでした[]:(00000) = Marking failed"},
      // Output of a run that marked something is no cause of anything.
      {{true, "exit 0", 0, 2, std::nullopt, "warning: unused x"}, "Korvo ended: exit 0"},
      {{true, "exit 19", 19, 1826, lost},
       "Korvo ended: exit 19 (a hit's file was not among the open files after opening it); marking stopped "
       "early: 1826 lines marked, the rest of the hits are not - タグ中のファイル管理番号が見つかりません[X.H] = The "
       "management number of the file in the tag cannot be found"},
      {{true, "exit 20", 20, 1, std::nullopt},
       "Korvo ended: exit 20 (more than 32 files were open when a hit came); marking stopped early: 1 line "
       "marked, the rest of the hits are not"},
      {{true, "exit 18", 18, 0, std::nullopt},
       "Korvo ended: exit 18 (the result file could not be read, or not made safely)"},
      {{true, "exit 1 (broken request frame)", 1, 0, std::nullopt},
       "Korvo ended: exit 1 (broken request frame) (no editor answered, or the link to it broke)"},
      {{true, "exit 33", 33, 0, std::nullopt}, "Korvo ended: exit 33 (the editor answered the string input out of range)"},
      {{true, "exit 7", 7, 0, std::nullopt}, "Korvo ended: exit 7"},
      {{true, "killed by signal 11", std::nullopt, 3, std::nullopt}, "Korvo ended: killed by signal 11"},
      {{false, "not started: korvo: not found on PATH", std::nullopt, 0, std::nullopt},
       "Korvo not started: korvo: not found on PATH"},
  };
  for (const EndCase& row : cases) EXPECT_EQ(EndLine(row.end), Cp932(row.line)) << row.line;
}

}  // namespace
}  // namespace standin::terminal
