// The few edits the view offers, on an open file of the model: typing,
// deleting and breaking lines. Lines hold code page 932 bytes, so a
// column is a byte offset that always stands at the start of a character,
// never between the two bytes of a double-byte one. Marks belong to lines
// of text: when lines are inserted or joined, the marks below move with
// their lines. Every edit sets the file's changed flag, which "$M06F"
// looks at.
#pragma once

#include <cstddef>
#include <string>

#include "standin/editor_state.h"

namespace standin::terminal {

struct Position {
  int line = 1;             // from 1; line_count() + 1 is the end line
  std::size_t column = 0;   // byte offset in the line

  bool operator==(const Position& other) const = default;
};

// The start of the character before column (0 at the line's start).
std::size_t PreviousCharacter(const std::string& line, std::size_t column);
// The offset just past the character at column (the line's end at most).
std::size_t NextCharacter(const std::string& line, std::size_t column);
// column moved back to a character start and into the line.
std::size_t CharacterStart(const std::string& line, std::size_t column);

// Each returns where the cursor stands after the edit. At the end line an
// insertion first adds a line there.
Position InsertText(OpenFile& file, Position at, const std::string& bytes);
Position BreakLine(OpenFile& file, Position at);
// Backspace: the character before; at a line's start, joins it to the
// line above.
Position DeleteBefore(OpenFile& file, Position at);
// Delete: the character at; at a line's end, joins the next line to it.
Position DeleteAt(OpenFile& file, Position at);

}  // namespace standin::terminal
