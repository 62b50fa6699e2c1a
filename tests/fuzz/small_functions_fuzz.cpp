// The small functions that take outside text: ParseOptions (the option
// string), EnvLookup (the environment) and QuoteForCommand (names and words
// on their way to the shell). Each is held against a reference written here
// from the rules, its output sits between guard bytes, and its input is an
// exact-size heap copy, so a read or write past either shows.
//
// Input: the first byte picks the function; the rest is its material.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/option_flags.h"
#include "fuzz_input.h"
#include "platform/posix/test_hooks.h"
#include "platform/system.h"
#include "run/environment.h"
#include "run/options.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr size_t kGuard = 16;
constexpr char kFill = '\x5A';

// An exact-size copy of text with its NUL.
struct HeapText {
  explicit HeapText(const std::string& text) : bytes(new char[text.size() + 1]) {
    memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
  }
  ~HeapText() { delete[] bytes; }
  char* bytes;
};

// capacity bytes between guards, all filled, so that what a function left
// untouched can be told apart too.
struct Guarded {
  explicit Guarded(size_t capacity) : capacity(capacity), bytes(capacity + 2 * kGuard, kFill) {}
  char* data() { return bytes.data() + kGuard; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes[i] != kFill || bytes[kGuard + capacity + i] != kFill) return false;
    return true;
  }
  bool Untouched() const {
    for (char c : bytes)
      if (c != kFill) return false;
    return true;
  }
  size_t capacity;
  std::vector<char> bytes;
};

// ---- ParseOptions ----

void CheckOptions(FuzzInput& input) {
  const std::string text = input.Text(64);
  uint16_t* flags[] = {&MarkLines, &DropOld, &KeepCurrent, &EachFile, &PrepareFiles, &TagJump, &ColonForm};
  const char letters[] = "mdcorte";
  // Start from any state the input likes, odd flag values included: a flag
  // that holds anything but 1 turns 1 when toggled.
  uint16_t expected[8];
  for (int i = 0; i < 7; ++i) *flags[i] = expected[i] = input.Pick(3);
  Mode = expected[7] = input.Pick(6);
  for (unsigned char c : text) {
    if (c == '\0') break;
    if (c >= '0' && c <= '5') expected[7] = static_cast<uint16_t>(c - '0');
    for (int i = 0; i < 7; ++i)
      if (c == static_cast<unsigned char>(letters[i])) expected[i] = expected[i] == 1 ? 0 : 1;
  }
  HeapText copy(text);
  ParseOptions(copy.bytes);
  for (int i = 0; i < 7; ++i) Require(*flags[i] == expected[i]);
  Require(Mode == expected[7]);
}

// ---- EnvLookup ----

void CheckEnvironment(FuzzInput& input) {
  // Entries of the input's, often near the names looked for.
  static const char* const kStems[] = {"TMP", "KORVO", "TMPDIR", "tmp", "KORV", "T", ""};
  std::vector<std::string> entries;
  for (unsigned count = input.Pick(6); count > 0; --count) {
    std::string entry = kStems[input.Pick(sizeof kStems / sizeof kStems[0])];
    if (input.Pick(4) != 0) entry += '=';
    entry += input.Text(80);
    entries.push_back(entry.substr(0, entry.find('\0')));
  }
  std::vector<HeapText*> copies;
  std::vector<const char*> environment;
  for (const std::string& entry : entries) {
    copies.push_back(new HeapText(entry));
    environment.push_back(copies.back()->bytes);
  }
  environment.push_back(nullptr);
  SetProgramEnvironment(environment.data());

  const bool korvo = input.Pick(2);
  HeapText name(korvo ? "KORVO" : "TMP");
  const uint16_t length = korvo ? 5 : 3;
  const uint16_t capacity = static_cast<uint16_t>(1 + input.Pick(96));
  Guarded destination(capacity);
  bool whole = false;
  const int found = EnvLookup(destination.data(), capacity, name.bytes, length, &whole);

  const std::string wanted = std::string(name.bytes) + "=";
  const std::string* match = nullptr;
  for (const std::string& entry : entries)
    if (entry.compare(0, wanted.size(), wanted) == 0) {
      match = &entry;
      break;
    }
  Require(destination.GuardsIntact());
  if (!match) {
    Require(found == 0 && destination.Untouched());
  } else {
    const std::string value = match->substr(wanted.size());
    Require(found == 1 && whole == (value.size() < capacity));
    const std::string kept = value.substr(0, capacity - 1u);
    Require(memcmp(destination.data(), kept.c_str(), kept.size() + 1) == 0);
  }
  SetProgramEnvironment(nullptr);
  for (HeapText* copy : copies) delete copy;
}

// ---- QuoteForCommand ----

// What a POSIX shell makes of a word built from single-quoted runs and
// backslash-escaped quotes; false when the word holds anything else, which
// the shell could read as syntax.
bool ShellWord(const std::string& quoted, std::string& word) {
  word.clear();
  for (size_t i = 0; i < quoted.size();) {
    if (quoted[i] == '\'') {
      size_t close = quoted.find('\'', i + 1);
      if (close == std::string::npos) return false;
      word += quoted.substr(i + 1, close - i - 1);
      i = close + 1;
    } else if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == '\'') {
      word += '\'';
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

void CheckQuoting(FuzzInput& input) {
  std::string text = input.Text(200);
  text = text.substr(0, text.find('\0'));
  const uint16_t capacity = static_cast<uint16_t>(input.Pick(2) ? input.Pick(256) : input.Word() % 1024);
  HeapText copy(text);
  Guarded destination(capacity);
  const bool fits = QuoteForCommand(destination.data(), capacity, copy.bytes);
  Require(destination.GuardsIntact());
  // Two quotes around the text, and each quote inside costs three more.
  size_t needed = text.size() + 2;
  for (char c : text)
    if (c == '\'') needed += 3;
  Require(fits == (needed < capacity));
  if (capacity == 0) {
    Require(destination.Untouched());
    return;
  }
  Require(memchr(destination.data(), '\0', capacity) != nullptr);
  if (!fits) {
    Require(destination.data()[0] == '\0');
    return;
  }
  std::string word;
  Require(strlen(destination.data()) == needed);
  Require(ShellWord(destination.data(), word) && word == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  switch (input.Pick(3)) {
    case 0: CheckOptions(input); break;
    case 1: CheckEnvironment(input); break;
    case 2: CheckQuoting(input); break;
  }
  return 0;
}
