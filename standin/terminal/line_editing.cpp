/*
 * Edits the lines of an open file in code page 932 and keeps its line marks on the text they
 * belong to. Lines count from 1 and columns are byte offsets from 0; a position may also be on the
 * end line, one past the last real line. The editing functions first move the column back to the
 * start of a character, so a double-byte character is not split, and they return the new cursor
 * position. Changes to the number of lines go together with a shift of the marks, and changes to
 * the text set the file's changed flag.
 */
#include "standin/terminal/line_editing.h"

#include <algorithm>
#include <vector>

#include "standin/cp932.h"

namespace standin::terminal {

namespace {

// A lead byte at the very end of the line counts as one byte, so a walk by this length never goes
// past the end. The index has to be inside the line.
std::size_t CharacterLength(const std::string& line, std::size_t at) {
  return IsCp932LeadByte(static_cast<unsigned char>(line[at])) && at + 1 < line.size() ? 2 : 1;
}

// Marks on lines from `first` on move by delta lines.
void MoveMarks(OpenFile& file, int first, int delta) {
  // Built as a new set because the elements of a std::set can't be changed in place.
  std::set<int> moved;
  for (int line : file.marks) moved.insert(line >= first ? line + delta : line);
  file.marks = std::move(moved);
}

void MoveMark(OpenFile& file, int from, int to) {
  if (file.marks.erase(from) > 0) file.marks.insert(to);
}

std::string& LineAt(OpenFile& file, int line) { return file.lines[static_cast<std::size_t>(line - 1)]; }

// Line `line` + 1 appended to line `line`; a mark on either stays on the
// joined line.
void JoinWithNext(OpenFile& file, int line) {
  LineAt(file, line) += LineAt(file, line + 1);
  // Lines count from 1, so index `line` is the line after `line`, the one just appended.
  file.lines.erase(file.lines.begin() + line);
  // The mark of the vanished line has to move before the later ones close up. Joining 3 and 4 with
  // marks on 4 and 5: 4 becomes 3, then 5 becomes 4.
  MoveMark(file, line + 1, line);
  MoveMarks(file, line + 2, -1);
  file.changed = true;
}

// The end line becomes a real, empty line.
void OpenEndLine(OpenFile& file, Position& at) {
  if (at.line <= file.line_count()) return;
  file.lines.emplace_back();
  at = Position{file.line_count(), 0};
}

}  // namespace

// Walks from the start of the line, since a second byte in code page 932 can look like a lead byte
// or an ASCII character and reading backwards would be ambiguous. Column 0 gives 0.
std::size_t PreviousCharacter(const std::string& line, std::size_t column) {
  std::size_t previous = 0;
  for (std::size_t at = 0; at < column && at < line.size(); at += CharacterLength(line, at)) previous = at;
  return previous;
}

std::size_t NextCharacter(const std::string& line, std::size_t column) {
  std::size_t at = CharacterStart(line, column);
  return at < line.size() ? at + CharacterLength(line, at) : line.size();
}

// A column past the end becomes the end, and one inside a double-byte character becomes its first
// byte: with a double-byte character at 0, column 1 gives 0 and column 2 stays.
std::size_t CharacterStart(const std::string& line, std::size_t column) {
  column = std::min(column, line.size());
  std::size_t at = 0;
  while (at < column) {
    std::size_t next = at + CharacterLength(line, at);
    if (next > column) break;
    at = next;
  }
  return at;
}

Position InsertText(OpenFile& file, Position at, const std::string& bytes) {
  // Tested before the end line is opened, so that inserting nothing adds no empty line.
  if (bytes.empty()) return at;
  OpenEndLine(file, at);
  std::string& line = LineAt(file, at.line);
  at.column = CharacterStart(line, at.column);
  line.insert(at.column, bytes);
  file.changed = true;
  return Position{at.line, at.column + bytes.size()};
}

Position BreakLine(OpenFile& file, Position at) {
  if (at.line > file.line_count()) {
    file.lines.emplace_back();
    file.changed = true;
    return Position{file.line_count() + 1, 0};
  }
  std::string& line = LineAt(file, at.line);
  std::size_t column = CharacterStart(line, at.column);
  std::string tail = line.substr(column);
  line.resize(column);
  // Inserting may move the strings in memory, so the reference `line` must not be used from here
  // on.
  file.lines.insert(file.lines.begin() + at.line, std::move(tail));
  // Later marks move down first, which leaves the new line's number free for the mark that may
  // follow the text.
  MoveMarks(file, at.line + 1, 1);
  // Breaking at the very start pushes the whole text down, mark and all.
  if (column == 0) MoveMark(file, at.line, at.line + 1);
  file.changed = true;
  return Position{at.line + 1, 0};
}

Position DeleteBefore(OpenFile& file, Position at) {
  // From the end line the cursor just goes back to the end of the last line; nothing is deleted.
  // In an empty file it stays where it is.
  if (at.line > file.line_count()) {
    if (at.line == 1) return at;
    return Position{at.line - 1, LineAt(file, at.line - 1).size()};
  }
  std::string& line = LineAt(file, at.line);
  std::size_t column = CharacterStart(line, at.column);
  if (column > 0) {
    std::size_t previous = PreviousCharacter(line, column);
    line.erase(previous, column - previous);
    file.changed = true;
    return Position{at.line, previous};
  }
  if (at.line == 1) return Position{1, 0};
  // Measured before the join, while the length of the upper line is still the place where the two
  // texts meet.
  std::size_t joint = LineAt(file, at.line - 1).size();
  JoinWithNext(file, at.line - 1);
  return Position{at.line - 1, joint};
}

Position DeleteAt(OpenFile& file, Position at) {
  if (at.line > file.line_count()) return at;
  std::string& line = LineAt(file, at.line);
  std::size_t column = CharacterStart(line, at.column);
  if (column < line.size()) {
    line.erase(column, NextCharacter(line, column) - column);
    file.changed = true;
  } else if (at.line < file.line_count()) {
    // At the end of a line the next line is drawn up; at the end of the last line nothing changes.
    JoinWithNext(file, at.line);
  }
  return Position{at.line, column};
}

}  // namespace standin::terminal
