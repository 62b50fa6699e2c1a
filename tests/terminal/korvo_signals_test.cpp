// The keys' signals while Korvo runs: the key's own signal first, then
// SIGTERM and SIGKILL for presses that follow quickly; a pause starts over.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "standin/terminal/korvo_signals.h"

namespace standin::terminal {
namespace {

struct Press {
  int key_signal;
  // The ladder gets its time from this value, so the cases cover whole pauses without sleeping.
  long long at_ms;
};

TEST(SignalLadderTest, ClimbsForPressesInQuickSuccessionAndStartsOverAfterAPause) {
  // The limit is inclusive and runs from the previous press, not the first: a press exactly this
  // many milliseconds later still climbs, one millisecond more starts over.
  const long long again = kPressAgainSeconds * 1000LL;
  const struct {
    const char* what;
    std::vector<Press> presses;
    std::vector<int> sent;
    // The highest signal sent so far, not the last: after SIGINT, SIGTERM, pause, SIGINT it is
    // still SIGTERM.
    int strongest;
  } cases[] = {
      {"one ^C", {{SIGINT, 0}}, {SIGINT}, SIGINT},
      {"one ^\\", {{SIGQUIT, 0}}, {SIGQUIT}, SIGQUIT},
      {"three quick ones and more", {{SIGINT, 0}, {SIGINT, 500}, {SIGINT, 900}, {SIGINT, 1000}},
       {SIGINT, SIGTERM, SIGKILL, SIGKILL}, SIGKILL},
      {"^\\ then ^C", {{SIGQUIT, 0}, {SIGINT, 100}}, {SIGQUIT, SIGTERM}, SIGTERM},
      {"each within the time of the one before", {{SIGINT, 0}, {SIGINT, again}, {SIGINT, 2 * again}},
       {SIGINT, SIGTERM, SIGKILL}, SIGKILL},
      {"a pause between", {{SIGINT, 0}, {SIGINT, again + 1}, {SIGINT, again + 2}},
       {SIGINT, SIGINT, SIGTERM}, SIGTERM},
      {"a pause after SIGTERM", {{SIGINT, 0}, {SIGINT, 10}, {SIGINT, 10 + again + 1}},
       {SIGINT, SIGTERM, SIGINT}, SIGTERM},
  };
  for (const auto& row : cases) {
    // A ladder remembers earlier presses, so each row needs its own.
    SignalLadder ladder;
    std::vector<int> sent;
    for (const Press& press : row.presses) sent.push_back(ladder.Press(press.key_signal, press.at_ms));
    EXPECT_EQ(sent, row.sent) << row.what;
    EXPECT_EQ(ladder.strongest(), row.strongest) << row.what;
  }
}

TEST(SignalLadderTest, NothingIsPassedOnWhenNoKorvoRuns) {
  // Group 0 means no Korvo here, but to kill() it means the caller's own group, so a signal sent
  // regardless could hit the test itself.
  SetKorvoGroup(0);
  EXPECT_FALSE(PassKeySignal(SIGINT));
  EndKorvoGroup();  // and nothing is ended
}

}  // namespace
}  // namespace standin::terminal
