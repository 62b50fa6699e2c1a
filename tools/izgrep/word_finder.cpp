#include "tools/izgrep/word_finder.h"

#include <cstring>

namespace izgrep {

namespace {

bool EqualFolded(const unsigned char* text, const unsigned char* folded_word, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (FoldAscii(text[i]) != folded_word[i]) return false;
  }
  return true;
}

}  // namespace

WordFinder::WordFinder(std::string_view word, bool ignore_case)
    : word_(word), ignore_case_(ignore_case) {
  if (!ignore_case_ || word_.empty()) return;
  for (char& c : word_) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
  const std::size_t length = word_.size();
  shift_.fill(length);
  // The last byte keeps the full shift: after a mismatch there the window
  // has to move past it in any case.
  for (std::size_t i = 0; i + 1 < length; ++i) {
    unsigned char lower = static_cast<unsigned char>(word_[i]);
    shift_[lower] = length - 1 - i;
    if (lower >= 'a' && lower <= 'z') shift_[lower - ('a' - 'A')] = length - 1 - i;
  }
}

const char* WordFinder::Find(const char* from, const char* end) const {
  if (word_.empty()) return from;
  if (static_cast<std::size_t>(end - from) < word_.size()) return nullptr;
  if (ignore_case_) return FindFolded(from, end);
  // The C library's memmem is a tuned two-way search; nothing hand-made
  // beats it for the case-sensitive word.
  return static_cast<const char*>(memmem(from, static_cast<std::size_t>(end - from), word_.data(), word_.size()));
}

const char* WordFinder::FindFolded(const char* from, const char* end) const {
  const auto* text = reinterpret_cast<const unsigned char*>(from);
  const auto* folded_word = reinterpret_cast<const unsigned char*>(word_.data());
  const std::size_t length = word_.size();
  const unsigned char last = folded_word[length - 1];
  const std::size_t span = static_cast<std::size_t>(end - from);
  for (std::size_t at = 0; at + length <= span;) {
    unsigned char tail = text[at + length - 1];
    if (FoldAscii(tail) == last && EqualFolded(text + at, folded_word, length - 1)) {
      return from + at;
    }
    at += shift_[tail];
  }
  return nullptr;
}

}  // namespace izgrep
