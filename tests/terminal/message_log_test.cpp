// The message log behind F2: nothing a run showed is lost, and the flood
// of progress lines and banners does not bury what matters.
#include <gtest/gtest.h>

#include "standin/terminal/message_log.h"
#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

// Gives each entry as the log would show it, turned from CP932 into UTF-8 so that the expected
// texts can be written readably.
std::vector<std::string> Lines(const MessageLog& log) {
  std::vector<std::string> lines;
  for (const LogEntry& entry : log.entries()) lines.push_back(standin::Cp932ForDisplay(LogLine(entry)));
  return lines;
}

// Three progress lines become one entry that keeps the newest text, file STACK.C at 00009, and the
// number 3, although the file names differ. The failure gets an entry of its own with its English
// added, and the two equal banners after it are counted together.
TEST(MessageLogTest, ProgressLinesAndBannersAreCountedInOneEntryAndAFailureStaysBetweenThem) {
  MessageLog log;
  // The tests open a run before adding to it, since both the counting and the last failure go by
  // run.
  log.StartRun();
  log.Add("Changed file saving...", LogKind::kNotice);
  log.Add(" Korvo 0.6c Now marking... [MAIN.C      ]:(00012)", LogKind::kNotice);
  log.Add(" Korvo 0.6c Now marking... [STACK.C     ]:(00003)", LogKind::kNotice);
  log.Add(" Korvo 0.6c Now marking... [STACK.C     ]:(00009)", LogKind::kNotice);
  log.Add(Cp932("タグ中のファイル管理番号が見つかりません[X.H]"), LogKind::kFailure);
  log.Add("Korvo Tagjump - ^N:Next / ^B:Back / ESC:End", LogKind::kNotice);
  log.Add("Korvo Tagjump - ^N:Next / ^B:Back / ESC:End", LogKind::kNotice);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{
                            "notice   Changed file saving...",
                            "notice    Korvo 0.6c Now marking... [STACK.C     ]:(00009)  (the last of 3 like it)",
                            "failure  タグ中のファイル管理番号が見つかりません[X.H] = The management number of the "
                            "file in the tag cannot be found",
                            "notice   Korvo Tagjump - ^N:Next / ^B:Back / ESC:End  (the last of 2 like it)",
                        }));
}

TEST(MessageLogTest, TheLastFailureIsTheCurrentRunsOnly) {
  MessageLog log;
  log.StartRun();
  log.Add("first failure", LogKind::kFailure);
  log.Add("second failure", LogKind::kFailure);
  log.Add("Complete mark.", LogKind::kNotice);
  // The later of two failures is the one reported.
  EXPECT_EQ(log.LastFailureOfRun(), "second failure") << "a notice after it does not hide it";
  log.StartRun();
  log.Add("Complete mark.", LogKind::kNotice);
  EXPECT_EQ(log.LastFailureOfRun(), std::nullopt) << "an earlier run's failure is not this run's";
  // Two failures and two notices: the "Complete mark." of the second run has the same text as the
  // entry before it but is not counted into it.
  EXPECT_EQ(log.entries().size(), 4u) << "a notice of a new run starts an entry of its own";
}

TEST(MessageLogTest, KeepsTheNewestEntriesWithinItsBound) {
  MessageLog log;
  log.StartRun();
  // Five more than fit, so numbers 0 to 4 drop out and 5 becomes the oldest. The number makes each
  // text different, so no two of them are repeats.
  for (std::size_t i = 0; i < kMaxLogEntries + 5; ++i) log.Add("failure " + std::to_string(i), LogKind::kFailure);
  // Stops the test here on a wrong size, because front and back need a log that is not empty.
  ASSERT_EQ(log.entries().size(), kMaxLogEntries);
  EXPECT_EQ(log.entries().front().text, "failure 5");
  EXPECT_EQ(log.entries().back().text, "failure " + std::to_string(kMaxLogEntries + 4));
}

}  // namespace
}  // namespace standin::terminal
