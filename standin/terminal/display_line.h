// A line's display form. The editor keeps every line as code page 932
// bytes, exactly as the program reads and writes them; what the terminal
// shows is made from those bytes anew for every screen, so the two are
// never mixed up: a glyph knows which bytes it stands for and which columns
// it takes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin::terminal {

constexpr int kTabWidth = 8;

struct Glyph {
  std::size_t byte = 0;    // where its bytes start in the line
  std::size_t length = 0;  // how many bytes: 1, or 2 for a double-byte character
  int column = 0;          // the display column it starts at
  int width = 0;           // columns it takes
  std::string text;        // what is drawn, UTF-8
  bool escaped = false;    // a control byte or a byte that does not convert
};

struct DisplayLine {
  std::vector<Glyph> glyphs;
  int width = 0;  // columns of the whole line
};

// The display form of a code page 932 line. A tab runs to the next multiple
// of kTabWidth; a control byte shows as ^X and a byte that does not convert
// (a lone lead byte, 80h, A0h, FDh-FFh) as \xNN.
DisplayLine RenderCp932(const std::string& bytes);

// The column at which the byte offset lies (the line's width at its end;
// inside a double-byte character, the character's own column).
int ColumnOfByte(const DisplayLine& line, std::size_t byte);
// The start of the glyph that covers column, or the line's end past it.
std::size_t ByteAtColumn(const DisplayLine& line, int column, std::size_t line_length);

// Where each row of line starts (display columns, the first 0) when it is
// wrapped into rows of columns: after the last run of two or more blanks
// when that leaves the row at least half full (phrases set apart so stay
// whole), else after the last blank that lets a row fit, else before the
// glyph that does not fit; at most max_rows rows, the rest cut off.
std::vector<int> WrapColumns(const DisplayLine& line, int columns, int max_rows);

// UTF-8 text of the view's own in rows of at most columns, broken at
// blanks (a word longer than a row is cut); rows after the first stand two
// columns in from the text's own indent.
std::vector<std::string> WrapText(const std::string& utf8, int columns);

// The display columns of UTF-8 text (for texts of the view's own).
int Utf8Width(const std::string& utf8);

}  // namespace standin::terminal
