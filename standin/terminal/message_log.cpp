/*
 * Keeps the session's messages in a bounded vector, folding a notice into the one before it when
 * both belong to the same run and begin alike, and writes an entry out as one line.
 */
#include "standin/terminal/message_log.h"

#include "standin/terminal/message_meanings.h"

namespace standin::terminal {

namespace {

// Without a '[' find gives npos and substr returns the whole text, so such a notice is compared in
// full.
std::string UpToBracket(const std::string& text) { return text.substr(0, text.find('[')); }

}  // namespace

void MessageLog::Add(const std::string& text, LogKind kind) {
  if (kind == LogKind::kNotice && !entries_.empty()) {
    LogEntry& last = entries_.back();
    if (last.kind == LogKind::kNotice && last.run == run_ && UpToBracket(last.text) == UpToBracket(text)) {
      last.text = text;
      ++last.repeats;
      return;
    }
  }
  if (entries_.size() >= kMaxLogEntries) entries_.erase(entries_.begin());
  entries_.push_back(LogEntry{text, kind, run_, 0});
}

std::optional<std::string> MessageLog::LastFailureOfRun() const {
  // Run numbers only grow along the vector, so going backwards the first entry of another run ends
  // the search.
  for (auto entry = entries_.rbegin(); entry != entries_.rend() && entry->run == run_; ++entry)
    if (entry->kind == LogKind::kFailure) return entry->text;
  return std::nullopt;
}

std::string LogLine(const LogEntry& entry) {
  const char* kind = entry.kind == LogKind::kFailure ? "failure  " : entry.kind == LogKind::kNotice ? "notice   " : "";
  std::string line = kind + WithMeaning(entry.text);
  // repeats counts the notices replaced, not the one kept: after three alike it is 2 and the line
  // says 3.
  if (entry.repeats > 0) line += "  (the last of " + std::to_string(entry.repeats + 1) + " like it)";
  return line;
}

}  // namespace standin::terminal
