#include "tools/izgrep/line_scan.h"

#include <cstring>

namespace izgrep {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;

// One bit per LF byte in the eight bytes of word (the high bit of its byte),
// exact for every byte value.
inline uint64_t LineEndBits(uint64_t word) {
  uint64_t zero_where_lf = word ^ (kOnes * '\n');
  return ~(((zero_where_lf & kLowSeven) + kLowSeven) | zero_where_lf | kLowSeven);
}

const char* LineStart(const char* from, const char* hit) {
  const void* last_lf = memrchr(from, '\n', static_cast<std::size_t>(hit - from));
  return last_lf ? static_cast<const char*>(last_lf) + 1 : from;
}

const char* LineEnd(const char* hit, const char* end) {
  const void* lf = std::memchr(hit, '\n', static_cast<std::size_t>(end - hit));
  return lf ? static_cast<const char*>(lf) : end;
}

}  // namespace

uint64_t CountLineEnds(const char* begin, const char* end) {
  uint64_t count = 0;
  const char* at = begin;
  for (; end - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    count += static_cast<uint64_t>(__builtin_popcountll(LineEndBits(word)));
  }
  for (; at < end; ++at) count += (*at == '\n');
  return count;
}

uint64_t ScanLines(const WordFinder& finder, const char* begin, const char* end,
                   uint64_t first_line_number, HitSink& sink) {
  uint64_t line_number = first_line_number;
  const char* counted_to = begin;  // line ends before here are in line_number
  const char* from = begin;        // always the start of a line
  while (from < end) {
    const char* hit = finder.Find(from, end);
    if (!hit) break;
    const char* line_start = LineStart(from, hit);
    const char* line_end = LineEnd(hit, end);
    const char* text_end = line_end;
    if (text_end > line_start && text_end[-1] == '\r') --text_end;
    // A hit that runs past the text crosses a line end; a later start in the
    // same line would run past it too, so the line holds no hit.
    if (hit + finder.size() <= text_end) {
      line_number += CountLineEnds(counted_to, line_start);
      counted_to = line_start;
      sink.OnHit(line_number, std::string_view(line_start, static_cast<std::size_t>(text_end - line_start)));
    }
    if (line_end == end) break;
    from = line_end + 1;
  }
  return (line_number - first_line_number) + CountLineEnds(counted_to, end);
}

}  // namespace izgrep
