/*
 * Decides what happens when a program asks to open, select or name a file, keeping slots in a
 * growing list and the current one as an index. Names are compared through UpperCase, which steps
 * over two-byte characters whole.
 */
#include "editor_files.h"

namespace {

// Slots past the 32 that the program can name, so that "too many files"
// can be reached.
constexpr size_t kMostFiles = 40;

uint32_t Hash(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

namespace {

bool StartsCharacter(const std::string& text, size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) || at + 1 >= text.size()) return false;
  auto second = static_cast<unsigned char>(text[at + 1]);
  return (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC);
}

}  // namespace

// Walks from the start, since a byte alone does not tell its role: for 83h 61h and at = 1, i jumps
// from 0 to 2 and passes at.
bool SecondByteAt(const std::string& text, size_t at) {
  size_t i = 0;
  while (i < at) i += StartsCharacter(text, i) ? 2 : 1;
  return i > at;
}

std::string UpperCase(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (StartsCharacter(text, i))
      ++i;
    else if (text[i] >= 'a' && text[i] <= 'z')
      text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  return text;
}

// The policy hangs on the upper-cased name, so every spelling of it gets the same one. It is asked
// before the slots are searched: even a name already open can be refused, and current then stays.
EditorFiles::Open EditorFiles::OpenRequest(const std::string& name) {
  switch (policy[Hash(UpperCase(name)) % 4] % 4) {
    case 2: return Open::kRefused;
    case 3: return Open::kFault;
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (UpperCase(names[i]) == UpperCase(name)) {
      current = static_cast<int>(i);
      return Open::kAlreadyOpen;
    }
  if (names.size() >= kMostFiles) return Open::kRefused;
  names.push_back(name);
  current = static_cast<int>(names.size() - 1);
  return Open::kOpened;
}

void EditorFiles::Select(size_t index) {
  if (index < names.size()) current = static_cast<int>(index);
}

const std::string& EditorFiles::CurrentName() const {
  static const std::string none;
  return current >= 0 ? names[static_cast<size_t>(current)] : none;
}
