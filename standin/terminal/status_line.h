// The status line's text for a given width. Everything it can show does
// not fit in 80 columns beside "[changed]" and a long name, and less so in
// 60, so fields give way in a fixed order, the least useful first, until
// the line fits: the number of open files, then the long form of the mark
// counts, the column, the marks, the key words after the key names, and
// the cursor line. The file's name is cut at its front (its end says the
// most) only when that is not enough; the keys, "[changed]" and the walk's
// "hit N of M" stay to the last.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin::terminal {

struct StatusFields {
  bool has_file = false;
  std::string name;  // "1:main.c", UTF-8
  bool changed = false;
  int line = 0, lines = 0, column = 0;
  std::size_t marks_in_file = 0, marks_in_all = 0;
  std::size_t files = 0;
  std::string walk;  // "hit 2 of 4" in tag-jump mode, else empty
  struct Hint {
    std::string key, words;  // "F9", "Korvo"
  };
  std::vector<Hint> hints;
};

// The line, left part and right part, at most columns wide (UTF-8).
std::string StatusLine(const StatusFields& fields, int columns);

}  // namespace standin::terminal
