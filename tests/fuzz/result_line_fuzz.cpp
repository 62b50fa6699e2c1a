// Feeds arbitrary lines to ScanToken and ParseResultLine. Every destination
// sits between guard bytes and the line is an exact-size heap copy, so a
// write past a buffer or a read past the line's NUL shows (the guards also
// without instrumentation of the core). Checks that the results stay in
// {0, 16, 17} for every Mode and ColonForm, that the outputs are written
// only as the result says, and that a cut token is the start of the whole
// one with the same stop.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/option_flags.h"
#include "results/result_line.h"
#include "results/token_scanner.h"

namespace {

constexpr size_t kGuard = 32;
constexpr char kFill = '\xA5';

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

class Guarded {
 public:
  explicit Guarded(size_t capacity) : capacity_(capacity), bytes_(capacity + 2 * kGuard, kFill) {}
  char* data() { return bytes_.data() + kGuard; }
  void CheckGuards() const {
    for (size_t i = 0; i < kGuard; ++i) {
      Require(bytes_[i] == kFill);
      Require(bytes_[kGuard + capacity_ + i] == kFill);
    }
  }
  void CheckTerminated() { Require(memchr(data(), '\0', capacity_) != nullptr); }

 private:
  size_t capacity_;
  std::vector<char> bytes_;
};

bool EndsToken(char c, uint16_t tokenClass) {
  if (c == '\0' || c == '\n' || c == '\r' || c == ';' || c == ' ' || c == '\t') return true;
  if (tokenClass == kColonClass) return c == ':';
  if (tokenClass == kParenthesisClass) return c == '(' || c == ')';
  return false;
}

void CheckScan(const char* input, uint16_t tokenClass) {
  const size_t length = strlen(input);
  if (length + 1 > UINT16_MAX) return;
  const uint16_t wholeCapacity = static_cast<uint16_t>(length + 1);
  Guarded whole(wholeCapacity);
  bool wholeCut = true;
  const char* stop = ScanToken(whole.data(), wholeCapacity, input, tokenClass, wholeCut);
  whole.CheckGuards();
  whole.CheckTerminated();
  Require(!wholeCut);
  Require(stop >= input && stop <= input + length);
  Require(EndsToken(*stop, tokenClass));
  const size_t tokenLength = strlen(whole.data());

  for (uint16_t capacity : {0, 1, 2, 16, 64}) {
    Guarded token(capacity);
    bool cut = false;
    Require(ScanToken(token.data(), capacity, input, tokenClass, cut) == stop);
    token.CheckGuards();
    if (capacity == 0) {
      Require(cut);
      continue;
    }
    token.CheckTerminated();
    Require(cut == (tokenLength >= capacity));
    const size_t kept = strlen(token.data());
    Require(kept == (cut ? capacity - 1u : tokenLength));
    Require(memcmp(token.data(), whole.data(), kept) == 0);
  }
}

struct Outcome {
  uint16_t result;
  uint16_t lineNumber;
  char name[kNameSize];
  bool operator==(const Outcome& other) const {
    return result == other.result && lineNumber == other.lineNumber &&
           (result == kNotResultLine ? true : strcmp(name, other.name) == 0);
  }
};

Outcome CheckParse(const char* line, uint16_t mode, uint16_t colonForm) {
  Mode = mode;
  ColonForm = colonForm;
  Guarded buffer(kNameSize);
  NameBuffer& name = *reinterpret_cast<NameBuffer*>(buffer.data());
  constexpr uint16_t kLineFill = 0xBEEF;
  Outcome outcome{};
  outcome.lineNumber = kLineFill;
  outcome.result = ParseResultLine(name, outcome.lineNumber, line);
  buffer.CheckGuards();
  Require(outcome.result == kPlaceFound || outcome.result == kNotResultLine ||
          outcome.result == kNoLineNumber);
  if (outcome.result == kNotResultLine) {
    Require(outcome.lineNumber == kLineFill);
    return outcome;
  }
  buffer.CheckTerminated();
  Require(strchr(name, '.') != nullptr);
  Require(outcome.result == kPlaceFound ? outcome.lineNumber != 0 : outcome.lineNumber == 0);
  memcpy(outcome.name, name, kNameSize);
  return outcome;
}

constexpr uint16_t kModes[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFF};
constexpr uint16_t kColonForms[] = {0, 1, 2};
using Outcomes = Outcome[sizeof kModes / sizeof kModes[0]][sizeof kColonForms / sizeof kColonForms[0]];

// line must be an exact-size heap block: a read past its NUL is then an ASan
// report, not a quiet look at spare capacity.
// Scans start at each of the first lastStart + 1 bytes, standing for the
// scans that begin at a stop or one past it.
void CheckLine(const char* line, size_t lastStart, Outcomes& outcomes) {
  const size_t length = strlen(line);
  for (uint16_t tokenClass : {0, 1, 2, 3})
    for (size_t start = 0; start <= length && start <= lastStart; ++start)
      CheckScan(line + start, tokenClass);
  for (size_t m = 0; m < sizeof kModes / sizeof kModes[0]; ++m)
    for (size_t c = 0; c < sizeof kColonForms / sizeof kColonForms[0]; ++c)
      outcomes[m][c] = CheckParse(line, kModes[m], kColonForms[c]);
}

char* HeapLine(size_t padding, const uint8_t* data, size_t size) {
  char* line = new char[padding + size + 1];
  memset(line, ' ', padding);
  memcpy(line + padding, data, size);
  line[padding + size] = '\0';
  return line;
}

}  // namespace

// Each input is checked as it is and behind 2100 blanks, which the scans
// skip as leading blanks: the same tokens then lie past the 2047th byte, and
// every form but Error/Warning (whose test looks at the first byte) must
// come to the same outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Outcomes plain, padded;
  char* line = HeapLine(0, data, size);
  CheckLine(line, 8, plain);
  delete[] line;
  line = HeapLine(2100, data, size);
  CheckLine(line, 0, padded);
  delete[] line;
  for (size_t m = 0; m < sizeof kModes / sizeof kModes[0]; ++m)
    for (size_t c = 0; c < sizeof kColonForms / sizeof kColonForms[0]; ++c)
      if (kModes[m] != 3 && kModes[m] != 4) Require(plain[m][c] == padded[m][c]);
  return 0;
}
