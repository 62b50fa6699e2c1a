// The place that a line of tool output names, for the tag jump "$M15J".
#pragma once

#include <string>

namespace standin {

struct TagPlace {
  std::string name;  // the file, as the line writes it
  int line = 0;      // from 1
};

// Reads the shapes the program itself marks and a few more:
//   NAME LINE: text      (the search form; also NAME LINE text)
//   NAME:LINE: text      NAME:LINE text     (a drive letter's ':' is no end)
//   NAME(LINE) : text    NAME(LINE,COL)
//   Error NAME LINE: text   Warning NAME LINE: text
// Leading blanks are skipped; a double-quoted name may hold blanks. False
// when the line names no file or no line number above 0.
bool ParseTagPlace(const std::string& text, TagPlace& place);

}  // namespace standin
