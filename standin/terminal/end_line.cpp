#include "standin/terminal/end_line.h"

#include "host/utilities.h"
#include "marks/mark_results.h"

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
  if (end.last_failure) line += " - " + *end.last_failure;
  return line;
}

}  // namespace standin::terminal
