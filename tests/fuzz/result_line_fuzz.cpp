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

#include "results/result_line.h"
#include "results/token_scanner.h"
#include "run/options.h"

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

void CheckParse(const char* line, uint16_t mode, uint16_t colonForm) {
  Mode = mode;
  ColonForm = colonForm;
  Guarded buffer(kNameSize);
  NameBuffer& name = *reinterpret_cast<NameBuffer*>(buffer.data());
  constexpr uint16_t kLineFill = 0xBEEF;
  uint16_t lineNumber = kLineFill;
  const uint16_t result = ParseResultLine(name, lineNumber, line);
  buffer.CheckGuards();
  Require(result == kPlaceFound || result == kNotResultLine || result == kNoLineNumber);
  if (result == kNotResultLine) {
    Require(lineNumber == kLineFill);
    return;
  }
  buffer.CheckTerminated();
  Require(strchr(name, '.') != nullptr);
  Require(result == kPlaceFound ? lineNumber != 0 : lineNumber == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the bytes and a NUL on the heap: a read past the end is an ASan
  // report, not a quiet look at spare capacity.
  char* line = new char[size + 1];
  memcpy(line, data, size);
  line[size] = '\0';

  // Later starts stand for the scans that begin at a stop or one past it.
  const size_t length = strlen(line);
  for (uint16_t tokenClass : {0, 1, 2, 3})
    for (size_t start = 0; start <= length && start <= 8; ++start) CheckScan(line + start, tokenClass);
  for (uint16_t mode : {0, 1, 2, 3, 4, 5, 6, 0xFFFF})
    for (uint16_t colonForm : {0, 1, 2}) CheckParse(line, mode, colonForm);

  delete[] line;
  return 0;
}
