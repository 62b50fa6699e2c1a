// Feeds arbitrary lines to ScanToken and ParseResultLine and holds both
// against the reference reading (reference_reading.h). Every destination
// sits between guard bytes and the line is an exact-size heap copy, so a
// write past a buffer or a read past the line's NUL shows (the guards also
// without instrumentation of the core). Checks that the results stay in
// {0, 16, 17} for every Mode and ColonForm, that the outputs are written
// only as the result says, that a cut token is the start of the whole one
// with the same stop, and that a line behind 2,100 blanks (past the 2,047
// bytes a scanner's work area once held) reads as the line itself.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/option_flags.h"
#include "reference_reading.h"
#include "results/result_line.h"
#include "results/token_scanner.h"

namespace {

constexpr size_t kGuard = 32;
constexpr char kFill = '\xA5';
constexpr size_t kPadding = 2100;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// capacity bytes between two guards, in one buffer kept across inputs:
// allocating per scan made the target a fraction as fast.
class Guarded {
 public:
  char* Prepare(size_t capacity) {
    capacity_ = capacity;
    if (bytes_.size() < capacity + 2 * kGuard) bytes_.resize(capacity + 2 * kGuard);
    memset(bytes_.data(), kFill, kGuard);
    memset(bytes_.data() + kGuard + capacity, kFill, kGuard);
    memset(bytes_.data() + kGuard, kFill, capacity);
    return data();
  }
  char* data() { return bytes_.data() + kGuard; }
  void CheckGuards() const {
    static const std::vector<char> intact(kGuard, kFill);
    Require(memcmp(bytes_.data(), intact.data(), kGuard) == 0);
    Require(memcmp(bytes_.data() + kGuard + capacity_, intact.data(), kGuard) == 0);
  }
  void CheckTerminated() { Require(memchr(data(), '\0', capacity_) != nullptr); }

 private:
  size_t capacity_ = 0;
  std::vector<char> bytes_;
};

Guarded WholeToken, CutToken, NameArea;

struct ScanOutcome {
  std::string token;
  size_t stop;  // offset from the scan's start
};

// Scans input (text + start) whole, and when cuts is set at a few
// capacities too (what a cut does depends not on where the scan starts);
// returns the whole token and its stop.
ScanOutcome CheckScan(const char* text, const std::string& reading, size_t start,
                      uint16_t tokenClass, bool cuts) {
  const char* input = text + start;
  const size_t length = strlen(input);
  const uint16_t wholeCapacity = static_cast<uint16_t>(length + 1);
  char* whole = WholeToken.Prepare(wholeCapacity);
  bool wholeCut = true;
  const char* stop = ScanToken(whole, wholeCapacity, input, tokenClass, wholeCut);
  WholeToken.CheckGuards();
  WholeToken.CheckTerminated();
  Require(!wholeCut);
  Require(stop >= input && stop <= input + length);
  const size_t tokenLength = strlen(whole);

  const reference::Scan expected = reference::ScanToken(reading, start, tokenClass);
  Require(expected.stop == static_cast<size_t>(stop - text));
  Require(expected.token == std::string(whole, tokenLength));

  // (16, the number buffer's size, is the parser's own: CheckParse holds
  // its cut numbers against the reference.)
  for (uint16_t capacity : {0, 1, 64}) {
    if (!cuts) break;
    char* token = CutToken.Prepare(capacity);
    bool cut = false;
    Require(ScanToken(token, capacity, input, tokenClass, cut) == stop);
    CutToken.CheckGuards();
    if (capacity == 0) {
      Require(cut);
      continue;
    }
    CutToken.CheckTerminated();
    Require(cut == (tokenLength >= capacity));
    const size_t kept = strlen(token);
    Require(kept == (cut ? capacity - 1u : tokenLength));
    Require(memcmp(token, whole, kept) == 0);
  }
  return {std::string(whole, tokenLength), static_cast<size_t>(stop - input)};
}

struct ParseOutcome {
  uint16_t result;
  uint16_t lineNumber;
  std::string name;
  bool operator==(const ParseOutcome& other) const {
    return result == other.result && lineNumber == other.lineNumber && name == other.name;
  }
};

ParseOutcome CheckParse(const char* line, const std::string& reading, uint16_t mode,
                        uint16_t colonForm) {
  Mode = mode;
  ColonForm = colonForm;
  NameBuffer& name = *reinterpret_cast<NameBuffer*>(NameArea.Prepare(kNameSize));
  constexpr uint16_t kLineFill = 0xBEEF;
  uint16_t lineNumber = kLineFill;
  const uint16_t result = ParseResultLine(name, lineNumber, line);
  NameArea.CheckGuards();
  Require(result == kPlaceFound || result == kNotResultLine || result == kNoLineNumber);

  const reference::Parse expected = reference::ParseLine(reading, mode, colonForm == 1);
  Require(result == expected.result);
  if (result == kNotResultLine) {
    Require(lineNumber == kLineFill);
    // Written only once the Error/Warning test has passed, and then
    // terminated, holding no '.'.
    if (memchr(name, '\0', kNameSize)) Require(strchr(name, '.') == nullptr);
    return {result, 0, std::string()};
  }
  NameArea.CheckTerminated();
  Require(strchr(name, '.') != nullptr);
  Require(result == kPlaceFound ? lineNumber != 0 : lineNumber == 0);
  Require(name == expected.name && lineNumber == expected.lineNumber);
  return {result, lineNumber, std::string(name)};
}

// Every Mode, and values the option parser never stores (read as the
// search form); ColonForm off, on, and 2 (which counts as off), the last
// two also where ColonForm must not matter.
struct Configuration {
  uint16_t mode, colonForm;
};
constexpr Configuration kConfigurations[] = {
    {0, 0}, {0, 1}, {0, 2}, {5, 0}, {5, 1}, {6, 1}, {0xFFFF, 0},
    {1, 0}, {1, 1}, {2, 2}, {3, 0}, {3, 1}, {4, 2}, {2, 0}, {4, 0},
};
constexpr size_t kConfigurationCount = sizeof kConfigurations / sizeof kConfigurations[0];
constexpr uint16_t kClasses[] = {0, 1, 2, 3};

// The line as an exact-size heap block: a read past its NUL is then an ASan
// report, not a quiet look at spare capacity. Padding blanks go in front.
char* HeapLine(size_t padding, const uint8_t* data, size_t size) {
  char* line = new char[padding + size + 1];
  memset(line, ' ', padding);
  memcpy(line + padding, data, size);
  line[padding + size] = '\0';
  return line;
}

// Scans start at the first byte, the second, and one past the stop that a
// first scan finds, as the parser's later scans do (those from the stop
// itself the parser makes, and CheckParse holds them to the reference).
void CheckScans(const char* line, const std::string& reading, ScanOutcome (&fromStart)[4]) {
  const size_t length = strlen(line);
  for (size_t c = 0; c < 4; ++c) {
    fromStart[c] = CheckScan(line, reading, 0, kClasses[c], true);
    if (length >= 1) CheckScan(line, reading, 1, kClasses[c], false);
    const size_t pastStop = fromStart[c].stop + 1;
    if (pastStop > 1 && pastStop <= length) CheckScan(line, reading, pastStop, kClasses[c], false);
  }
}

// Scanning 2,100 blanks costs more than all the other checks together, so
// one input in sixteen gets the padded check: chosen by the input's bytes,
// so that a report reproduces from its input alone.
bool PaddedCheckFor(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash % 16 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size + kPadding + 1 > UINT16_MAX) return 0;
  ParseOutcome plain[kConfigurationCount];
  ScanOutcome plainScans[4];
  char* line = HeapLine(0, data, size);
  std::string reading(line);
  CheckScans(line, reading, plainScans);
  for (size_t i = 0; i < kConfigurationCount; ++i)
    plain[i] = CheckParse(line, reading, kConfigurations[i].mode, kConfigurations[i].colonForm);
  // Modes of one form read alike; ColonForm 2 is off; and ColonForm
  // matters in the search form only.
  Require(plain[2] == plain[0] && plain[3] == plain[0] && plain[4] == plain[1]);
  Require(plain[5] == plain[1] && plain[6] == plain[0]);
  Require(plain[8] == plain[7] && plain[9] == plain[7] && plain[13] == plain[7]);
  Require(plain[11] == plain[10] && plain[12] == plain[10] && plain[14] == plain[10]);
  delete[] line;

  // The blanks are skipped as leading blanks, so every scan from the start
  // ends at the same place, 2,100 bytes on, with the same token; and every
  // form but Error/Warning (whose test looks at the first byte) comes to the
  // same outcome. One configuration per branch of the parser is enough.
  if (!PaddedCheckFor(data, size)) return 0;
  line = HeapLine(kPadding, data, size);
  reading.assign(line);
  for (size_t c = 0; c < 4; ++c) {
    const ScanOutcome padded = CheckScan(line, reading, 0, kClasses[c], false);
    Require(padded.token == plainScans[c].token && padded.stop == plainScans[c].stop + kPadding);
  }
  Require(CheckParse(line, reading, 0, 0) == plain[0]);
  Require(CheckParse(line, reading, 0, 1) == plain[1]);
  Require(CheckParse(line, reading, 1, 0) == plain[7]);
  delete[] line;
  return 0;
}
