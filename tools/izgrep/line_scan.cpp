#include "tools/izgrep/line_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace izgrep {

namespace {

#if !defined(__SSE2__)
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;

// One bit per LF byte in the eight bytes of word (the high bit of its byte),
// exact for every byte value.
inline uint64_t LineEndBits(uint64_t word) {
  uint64_t zero_where_lf = word ^ (kOnes * '\n');
  return ~(((zero_where_lf & kLowSeven) + kLowSeven) | zero_where_lf | kLowSeven);
}
#endif

const char* LineStart(const char* from, const char* hit) {
  const void* last_lf = memrchr(from, '\n', static_cast<std::size_t>(hit - from));
  return last_lf ? static_cast<const char*>(last_lf) + 1 : from;
}

const char* LineEnd(const char* hit, const char* end) {
  const void* lf = std::memchr(hit, '\n', static_cast<std::size_t>(end - hit));
  return lf ? static_cast<const char*>(lf) : end;
}

}  // namespace

#if defined(__SSE2__)
// Counting runs over every byte of every block, so it has to keep pace with
// the word search: sixteen bytes at a time, in byte-wide counters that are
// summed before any of them can overflow.
uint64_t CountLineEnds(const char* begin, const char* end) {
  const __m128i lf = _mm_set1_epi8('\n');
  uint64_t count = 0;
  const char* at = begin;
  while (end - at >= 16) {
    std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(end - at) / 16, 255);
    __m128i counters = _mm_setzero_si128();
    for (std::size_t i = 0; i < blocks; ++i, at += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lf));
    }
    __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  for (; at < end; ++at) count += (*at == '\n');
  return count;
}
#else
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
#endif

namespace {

// Where the count of line ends stopped: line_number is the number of the
// line that starts at counted_to.
struct CountedTo {
  uint64_t line_number;
  const char* counted_to;
};

CountedTo ReportHits(const WordFinder& finder, const char* begin, const char* end,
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
  return {line_number, counted_to};
}

}  // namespace

uint64_t ScanLines(const WordFinder& finder, const char* begin, const char* end,
                   uint64_t first_line_number, HitSink& sink) {
  CountedTo counted = ReportHits(finder, begin, end, first_line_number, sink);
  return (counted.line_number - first_line_number) + CountLineEnds(counted.counted_to, end);
}

void ScanFinalLines(const WordFinder& finder, const char* begin, const char* end,
                    uint64_t first_line_number, HitSink& sink) {
  ReportHits(finder, begin, end, first_line_number, sink);
}

}  // namespace izgrep
