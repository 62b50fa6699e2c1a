// Finding the lines that hold the word in a buffer of whole lines. The word
// is searched over the whole buffer at once; line bounds are looked for only
// around a hit, and line ends are counted only to number the lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/izgrep/word_finder.h"

namespace izgrep {

// Receives each matching line once, in order.
class HitSink {
 public:
  virtual ~HitSink() = default;
  // text is the line without its LF and without a CR just before it.
  virtual void OnHit(uint64_t line_number, std::string_view text) = 0;
};

// Reports every line of [begin, end) whose text holds the word. Lines end at
// LF; the last one may lack it. A CR before the LF, or at end when the last
// line lacks its LF, ends the text as well, so the word never matches across
// it or across a LF. The first line is numbered first_line_number.
// Returns the number of LF bytes in the buffer.
uint64_t ScanLines(const WordFinder& finder, const char* begin, const char* end,
                   uint64_t first_line_number, HitSink& sink);

// As ScanLines, for the last lines of a file: nothing follows that needs
// numbering, so the lines after the last hit are not counted.
void ScanFinalLines(const WordFinder& finder, const char* begin, const char* end,
                    uint64_t first_line_number, HitSink& sink);

// The number of LF bytes in [begin, end).
uint64_t CountLineEnds(const char* begin, const char* end);

}  // namespace izgrep
