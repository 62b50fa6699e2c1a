// Finding the search word in a run of bytes: a fixed string, compared byte
// for byte, or with the ASCII letters A to Z folded onto a to z. No byte
// outside that range is folded, so double-byte characters are compared as
// the bytes they are.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace izgrep {

class WordFinder {
 public:
  WordFinder(std::string_view word, bool ignore_case);

  // The first place in [from, end) where the whole word lies before end, or
  // nullptr. An empty word is found at from, even when from == end.
  const char* Find(const char* from, const char* end) const;

  std::size_t size() const { return word_.size(); }

 private:
  const char* FindFolded(const char* from, const char* end) const;

  std::string word_;  // folded to lower case when ignore_case_
  bool ignore_case_;
  // Horspool shift for each byte, indexed by the raw byte so that both
  // cases of a letter share their entry; used only when ignore_case_.
  std::array<std::size_t, 256> shift_{};
};

// The byte with A to Z turned into a to z; every other byte unchanged.
inline unsigned char FoldAscii(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace izgrep
