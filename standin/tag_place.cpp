#include "standin/tag_place.h"

#include <cctype>

namespace standin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Leading decimal digits at `at` as a number; 0 when there are none.
int DigitsAt(const std::string& text, std::size_t at, std::size_t* end = nullptr) {
  long value = 0;
  std::size_t i = at;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (value < 1000000) value = value * 10 + (text[i] - '0');
  if (end) *end = i;
  return static_cast<int>(value);
}

// The first word from `at`, double quotes grouping blanks; `at` moves past it.
std::string TakeWord(const std::string& text, std::size_t& at) {
  std::string word;
  bool quoted = false;
  at = SkipBlanks(text, at);
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if ((IsBlank(c) && !quoted) || c == '\r' || c == '\n') break;
    word += c;
  }
  return word;
}

bool Finish(std::string name, int line, TagPlace& place) {
  if (name.empty() || line <= 0) return false;
  place = TagPlace{std::move(name), line};
  return true;
}

// NAME(LINE...) or NAME:LINE... inside one word; false when neither.
bool SplitWord(const std::string& word, TagPlace& place) {
  std::size_t paren = word.find('(');
  if (paren != std::string::npos && paren > 0 && paren + 1 < word.size() &&
      std::isdigit(static_cast<unsigned char>(word[paren + 1])))
    return Finish(word.substr(0, paren), DigitsAt(word, paren + 1), place);
  // The last ':' that digits follow, so that "C:\SRC\SUB.C:12:" keeps its
  // drive letter.
  for (std::size_t colon = word.rfind(':'); colon != std::string::npos && colon > 0;
       colon = word.rfind(':', colon - 1)) {
    if (colon + 1 < word.size() && std::isdigit(static_cast<unsigned char>(word[colon + 1])))
      return Finish(word.substr(0, colon), DigitsAt(word, colon + 1), place);
    if (colon == 0) break;
  }
  return false;
}

}  // namespace

bool ParseTagPlace(const std::string& text, TagPlace& place) {
  std::size_t at = 0;
  std::string word = TakeWord(text, at);
  if (word.rfind("Error", 0) == 0 || word.rfind("Warning", 0) == 0) word = TakeWord(text, at);
  if (SplitWord(word, place)) return true;
  if (!word.empty() && word.back() == ':') word.pop_back();
  std::size_t number_at = SkipBlanks(text, at);
  if (number_at < text.size() && text[number_at] == '(') ++number_at;
  return Finish(word, DigitsAt(text, number_at), place);
}

}  // namespace standin
