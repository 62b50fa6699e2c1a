// Every message of this session, newest last, for the log behind F2: a
// failure that the next message or the tag-jump banner overwrites on the
// message line is still there to read.
//
// A marking pass shows a progress line for every hit and tag-jump mode its
// banner at every step; kept one by one they would bury the message that
// matters. A notice that repeats the one before it up to its first '['
// (" Korvo 0.6c Now marking... [MAIN.C      ]:(00012)" and the next one)
// therefore takes the earlier one's place and is counted there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace standin::terminal {

// Entries kept at most; the oldest go first. Chosen so that the log of a
// long session stays small while a run's own messages always fit.
constexpr std::size_t kMaxLogEntries = 2000;

enum class LogKind {
  kFailure,  // Korvo's kind 0
  kNotice,   // Korvo's kind 1
  kEditor,   // the editor's own line: a run started or ended
};

struct LogEntry {
  std::string text;  // code page 932
  LogKind kind = LogKind::kNotice;
  int run = 0;       // the Korvo run it came from, from 1
  int repeats = 0;   // notices like it that this one stands for
};

class MessageLog {
 public:
  // A new Korvo run: its messages are told apart from earlier ones.
  void StartRun() { ++run_; }
  void Add(const std::string& text, LogKind kind);
  // The last failure of the current run, if it showed one.
  std::optional<std::string> LastFailureOfRun() const;
  const std::vector<LogEntry>& entries() const { return entries_; }

 private:
  std::vector<LogEntry> entries_;
  int run_ = 0;
};

// One entry as the log screen shows it, code page 932: its kind, its text
// with the English meaning of a Japanese one, and how many like it it
// stands for.
std::string LogLine(const LogEntry& entry);

}  // namespace standin::terminal
