// What the view learns of Korvo's processes from /proc: its descendants,
// which of them are stopped, and whether its group still has a live one.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "standin/terminal/process_tree.h"

namespace standin::terminal {
namespace {

TEST(ProcessTreeTest, FindsAStoppedGrandchildAndTheGroupThatHoldsIt) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    pid_t grandchild = fork();
    if (grandchild == 0) {
      raise(SIGSTOP);
      _exit(0);
    }
    // Once the grandchild has stopped, the test may look.
    int status = 0;
    waitpid(grandchild, &status, WUNTRACED);
    [[maybe_unused]] ssize_t wrote = write(ready[1], &grandchild, sizeof grandchild);
    pause();
    _exit(0);
  }
  pid_t grandchild = 0;
  ASSERT_EQ(read(ready[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  std::vector<pid_t> below = Descendants(getpid());
  EXPECT_NE(std::find(below.begin(), below.end(), child), below.end());
  EXPECT_NE(std::find(below.begin(), below.end(), grandchild), below.end());
  EXPECT_TRUE(IsStopped(grandchild));
  EXPECT_FALSE(IsStopped(child));
  EXPECT_FALSE(IsStopped(getpid()));
  EXPECT_TRUE(GroupLives(child));

  kill(grandchild, SIGKILL);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // The grandchild, reparented, may linger as a zombie for a moment, which
  // no longer counts as alive.
  for (int tries = 0; tries < 500 && GroupLives(child); ++tries) usleep(10000);
  EXPECT_FALSE(GroupLives(child));
  EXPECT_FALSE(IsStopped(child));
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace standin::terminal
