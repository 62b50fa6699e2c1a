// The message line after Korvo has ended: how it ended, what its exit
// status means (the statuses of korvo(1)), whether the marking pass
// stopped before the end of the hits, and the last failure message of the
// run, which later messages may have covered on the message line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace standin::terminal {

struct RunEnd {
  bool started = false;          // false: Korvo never ran
  std::string summary;           // "exit 19", "killed by signal 11", why not started
  std::optional<int> exit_status;  // when it exited
  std::size_t marks_made = 0;    // lines marked during the run
  std::optional<std::string> last_failure;  // code page 932
  std::string last_output;       // the last line Korvo or a command wrote (code page 932)
};

// What exit status means, or empty for 0 and statuses Korvo does not give.
std::string ExitMeaning(int status);

// Code page 932 (Korvo's failure text is; the rest is ASCII):
// "Korvo ended: exit 19 (a hit's file was not among the open files after
// opening it); marking stopped early: 3 lines marked, the rest of the hits
// are not - タグ中の...[X.H] = The management number of ...". When nothing
// was marked and the commands wrote something, the last line they wrote
// says why ("nothing was marked: the command was not found (sh: 1: cl:
// not found)"); Korvo itself ignores a command's status.
std::string EndLine(const RunEnd& end);

}  // namespace standin::terminal
