// ParseResultLine on the lines the marking pass meets: typical tool output
// of about 80 bytes in each line form, and lines of about 1,000 bytes, where
// the search form's separator test reads the whole line. Reports lines and
// bytes per second.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

#include "common/option_flags.h"
#include "results/result_line.h"

namespace {

void ParseOneLine(benchmark::State& state, uint16_t mode, uint16_t colonForm, std::string line) {
  const uint16_t savedMode = Mode;
  const uint16_t savedColonForm = ColonForm;
  Mode = mode;
  ColonForm = colonForm;
  NameBuffer name;
  uint16_t lineNumber = 0;
  for (auto _ : state) {
    uint16_t result = ParseResultLine(name, lineNumber, line.c_str());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(lineNumber);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
  state.counters["line_bytes"] = static_cast<double>(line.size());
  Mode = savedMode;
  ColonForm = savedColonForm;
}

const std::string kLongText =
    "  " + std::string("static const char* const kMessages[] = {\"first\", \"second\", \"third\"}; ") + [] {
      std::string text;
      while (text.size() < 900) text += "value = Combine(value, table[index], weight * factor + bias); ";
      return text;
    }() + "\n";

// The default search tool's "NAME LINE: TEXT" with a path.
BENCHMARK_CAPTURE(ParseOneLine, search_path_80, 0, 0,
                  std::string("results/result_line.cpp 87:  lineNumber = numberCut ? 0 : "
                              "LineNumberOf(number);\n"));
// grep -n "NAME:LINE:TEXT" read with ColonForm.
BENCHMARK_CAPTURE(ParseOneLine, search_colon_80, 0, 1,
                  std::string("result_line.cpp:87:  lineNumber = tokens.numberCut ? 0 : "
                              "LineNumberOf(tokens.number);\n"));
BENCHMARK_CAPTURE(ParseOneLine, parenthesis_80, 1, 0,
                  std::string("C:\\SRC\\RESULT.C(87) : error C2065: 'numberCut' : undeclared identifier "
                              "here\n"));
BENCHMARK_CAPTURE(ParseOneLine, error_warning_80, 3, 0,
                  std::string("Error C:\\SRC\\RESULT.C 87: Undefined symbol 'numberCut' in function "
                              "ParseResultLine\n"));
// A compiler's caret line: no hit.
BENCHMARK_CAPTURE(ParseOneLine, search_not_a_hit_80, 0, 1,
                  std::string("   87 |   lineNumber = tokens.numberCut ? 0 : LineNumberOf(tokens.number);"
                              "      ^\n"));

BENCHMARK_CAPTURE(ParseOneLine, search_path_1000, 0, 0,
                  "src/results/result_line.cpp 87:" + kLongText);
// No separator anywhere: both separator searches run to the end.
BENCHMARK_CAPTURE(ParseOneLine, search_colon_1000, 0, 1, "result_line.cpp:87:" + kLongText);
BENCHMARK_CAPTURE(ParseOneLine, parenthesis_1000, 1, 0, "C:\\SRC\\RESULT.C(87) :" + kLongText);

}  // namespace
