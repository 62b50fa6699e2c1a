#include "standin/terminal/end_line.h"

#include "host/utilities.h"
#include "marks/mark_results.h"
#include "standin/terminal/message_meanings.h"

namespace standin::terminal {

namespace {

struct Meaning {
  int status;
  const char* text;
};

constexpr Meaning kMeanings[] = {
    {1, "no editor answered, or the link to it broke"},
    {kResultFileUnreadable, "the result file could not be read, or not made safely"},
    {kHitFileNotFound, "a hit's file was not among the open files after opening it"},
    {kTooManyFiles, "more than 32 files were open when a hit came"},
    {kInputFaultStatus, "the editor answered the string input out of range"},
};

// The marking pass's own failures: it ends at the hit that failed.
bool StopsTheMarkingPass(int status) { return status == kHitFileNotFound || status == kTooManyFiles; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Why a run marked nothing, from the last line of output: the shells'
// words for a command they cannot find ("sh: 1: cl: not found", "bash:
// cl: command not found") name the cause; any other line is quoted.
std::string NothingMarked(const std::string& last_output) {
  std::string line = last_output;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  if (EndsWith(line, "not found")) return "; nothing was marked: the command was not found (" + line + ")";
  return "; nothing was marked; the last line of output: " + line;
}
}  // namespace

std::string ExitMeaning(int status) {
  for (const Meaning& row : kMeanings)
    if (row.status == status) return row.text;
  return {};
}

std::string EndLine(const RunEnd& end) {
  std::string line = std::string(end.started ? "Korvo ended: " : "Korvo ") + end.summary;
  if (end.exit_status) {
    if (std::string meaning = ExitMeaning(*end.exit_status); !meaning.empty()) line += " (" + meaning + ")";
    if (StopsTheMarkingPass(*end.exit_status))
      line += "; marking stopped early: " + std::to_string(end.marks_made) + " line" +
              (end.marks_made == 1 ? "" : "s") + " marked, the rest of the hits are not";
  }
  if (end.exit_status && end.marks_made == 0 && !end.last_output.empty()) line += NothingMarked(end.last_output);
  if (end.last_failure) line += " - " + WithMeaning(*end.last_failure);
  return line;
}

}  // namespace standin::terminal
