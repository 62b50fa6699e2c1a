// Throughput of izgrep's in-memory search over a buffer of source-like
// lines with rare hits: the word search alone, and the whole line scan.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/izgrep/line_scan.h"
#include "tools/izgrep/word_finder.h"

namespace {

const std::string& Text() {
  static const std::string text = [] {
    std::string built;
    for (int line = 0; built.size() < 64 * 1024 * 1024; ++line) {
      built += "    result = compute_value(index_" + std::to_string(line % 977) + ", buffer, length);";
      if (line % 5000 == 0) built += " // MarkResults";
      built += '\n';
    }
    return built;
  }();
  return text;
}

// Adding up the text sizes gives every hit a visible effect, which DoNotOptimize then keeps from
// being optimized away.
class CountingSink : public izgrep::HitSink {
 public:
  void OnHit(uint64_t, std::string_view text) override { bytes += text.size(); }
  std::size_t bytes = 0;
};

void ScanWholeBuffer(benchmark::State& state, const char* word, bool ignore_case) {
  const std::string& text = Text();
  // Made once outside the loop, so only scanning is timed and not the setup for the word.
  izgrep::WordFinder finder(word, ignore_case);
  for (auto _ : state) {
    CountingSink sink;
    benchmark::DoNotOptimize(izgrep::ScanLines(finder, text.data(), text.data() + text.size(), 1, sink));
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ScanLines_exact_word(benchmark::State& state) { ScanWholeBuffer(state, "MarkResults", false); }
void BM_ScanLines_folded_word(benchmark::State& state) { ScanWholeBuffer(state, "markresults", true); }
// No line contains "mr" in either case, so this measures a short word that never hits.
void BM_ScanLines_short_folded_word(benchmark::State& state) { ScanWholeBuffer(state, "mr", true); }
// Each line contains "result", so handing over hits weighs most here.
void BM_ScanLines_every_line(benchmark::State& state) { ScanWholeBuffer(state, "result", false); }

void BM_CountLineEnds(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(izgrep::CountLineEnds(text.data(), text.data() + text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ScanLines_exact_word);
BENCHMARK(BM_ScanLines_folded_word);
BENCHMARK(BM_ScanLines_short_folded_word);
BENCHMARK(BM_ScanLines_every_line);
BENCHMARK(BM_CountLineEnds);

}  // namespace
