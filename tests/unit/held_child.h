// Another process that takes something (a claim, a lock) the test must
// meet in someone else's hands: the child does what it is given, tells the
// test what came of it, and keeps what it holds until the test lets go,
// when this object ends.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

class HeldChild {
 public:
  // act runs in the child and returns its report, a few bytes at most.
  template <typename Act>
  explicit HeldChild(Act act) {
    int report[2], hold[2];
    if (pipe(report) != 0) return;
    if (pipe(hold) != 0) {
      close(report[0]);
      close(report[1]);
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      close(report[0]);
      close(hold[1]);
      const std::string said = act();
      (void)!write(report[1], said.data(), said.size());
      close(report[1]);
      char end;
      (void)!read(hold[0], &end, 1);  // holds on until the test lets go
      _exit(0);
    }
    close(report[1]);
    close(hold[0]);
    release_ = hold[1];
    char said[16];
    ssize_t got = child_ > 0 ? read(report[0], said, sizeof said) : -1;
    if (got > 0) report_.assign(said, static_cast<std::size_t>(got));
    close(report[0]);
  }
  ~HeldChild() {
    if (release_ >= 0) close(release_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;

  // What the child said; empty when it could not be started or said nothing.
  const std::string& report() const { return report_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  std::string report_;
};
