/*
 * Fits the status line into a width by trial: StatusLine builds the right part anew at each step,
 * with less in it, until it fits beside the left part and one blank. If the last step is still too
 * wide, the name is cut, and after that only the right part is left. Widths are measured in screen
 * columns, not bytes.
 */
#include "standin/terminal/status_line.h"

#include <algorithm>

#include "standin/terminal/display_line.h"

namespace standin::terminal {

namespace {

// How far the line has given way: each step drops or shortens one field.
enum Step {
  // The order matters: Right compares steps with <, so a field dropped at one step stays dropped
  // at all later ones. kSteps is the end mark, not a step.
  kWhole,
  kNoFileCount,
  kShortMarks,
  kNoColumn,
  kNoMarks,
  kBareKeys,
  kNoLine,
  kSteps,
};

std::string Right(const StatusFields& fields, int step) {
  std::vector<std::string> parts;
  if (!fields.walk.empty()) parts.push_back(fields.walk);
  if (fields.has_file) {
    if (step < kNoLine) {
      std::string position = "line " + std::to_string(fields.line) + "/" + std::to_string(fields.lines);
      if (step < kNoColumn) position += " col " + std::to_string(fields.column);
      parts.push_back(position);
    }
    if (step < kShortMarks)
      parts.push_back("marks " + std::to_string(fields.marks_in_file) + " in file, " +
                      std::to_string(fields.marks_in_all) + " in all");
    else if (step < kNoMarks)
      parts.push_back("marks " + std::to_string(fields.marks_in_file) + "/" + std::to_string(fields.marks_in_all));
  }
  if (step < kNoFileCount) parts.push_back("files " + std::to_string(fields.files));
  std::string keys;
  for (const StatusFields::Hint& hint : fields.hints) {
    if (!keys.empty()) keys += ' ';
    keys += hint.key;
    // Hints "F9 Korvo" and "F1 Help" shrink to "F9 F1".
    if (step < kBareKeys) keys += ' ' + hint.words;
  }
  if (!keys.empty()) parts.push_back(keys);
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "  ") + part;
  return text;
}

std::string Left(const StatusFields& fields) {
  if (!fields.has_file) return {};
  // StatusLine counts this leading blank and the suffix again when it cuts the name, so the two
  // must agree.
  return " " + fields.name + (fields.changed ? " [changed]" : "");
}

// The last columns of utf8 that fit into width, after a '<' that says so.
std::string CutFront(const std::string& utf8, int width) {
  if (Utf8Width(utf8) <= width) return utf8;
  // A negative width becomes 0 here, before the cast could turn it into a huge length.
  if (width <= 1) return std::string(static_cast<std::size_t>(std::max(width, 0)), '<');
  std::size_t at = 0;
  // Drops whole characters, continuation bytes included, so UTF-8 is never split: "1:main.c" in 6
  // columns becomes "<ain.c".
  while (at < utf8.size() && Utf8Width(utf8.substr(at)) > width - 1) {
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return "<" + utf8.substr(at);
}

std::string Join(const std::string& left, const std::string& right, int columns) {
  int gap = std::max(columns - Utf8Width(left) - Utf8Width(right), 1);
  return left + std::string(static_cast<std::size_t>(gap), ' ') + right;
}

}  // namespace

std::string StatusLine(const StatusFields& fields, int columns) {
  std::string left = Left(fields);
  for (int step = kWhole; step < kSteps; ++step) {
    std::string right = Right(fields, step);
    if (Utf8Width(left) + 1 + Utf8Width(right) <= columns) return Join(left, right, columns);
  }
  // The name gives way last, from its front; "[changed]" stays.
  std::string right = Right(fields, kSteps - 1);
  if (!fields.has_file) return CutFront(right, columns);
  std::string changed = fields.changed ? " [changed]" : "";
  // The two 1s are the leading blank and the gap. With 40 columns, a right part of 20 and "
  // [changed]" (10), the name gets 8.
  int room = columns - 1 - Utf8Width(right) - 1 - Utf8Width(changed);
  if (room >= 4) return Join(" " + CutFront(fields.name, room) + changed, right, columns);
  // Narrower than any status line: the keys at least.
  return CutFront(right, columns);
}

}  // namespace standin::terminal
