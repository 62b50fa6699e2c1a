// Names for the cases of parameterised tests. gtest takes only letters,
// digits and '_' in a name, and CTest shows the name on every line of its
// report, so a case is named by its index and the start of what PrintTo
// says of its row: "7_3ot", "12_C_SRC_SUB_C_12_text", "15_no_letters".
#pragma once

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

inline std::string CaseName(std::size_t index, const std::string& text) {
  constexpr std::size_t kLongest = 40;
  std::string name = std::to_string(index);
  bool gap = true;
  for (unsigned char c : text) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter) {
      gap = true;
      continue;
    }
    if (name.size() + (gap ? 2 : 1) > kLongest) break;
    if (gap) name += '_';
    name += static_cast<char>(c);
    gap = false;
  }
  // A row of blanks and signs only still says what kind of row it is.
  if (name.find('_') == std::string::npos) name += "_no_letters";
  return name;
}

// The name generator to give INSTANTIATE_TEST_SUITE_P.
struct ReadableCaseName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return CaseName(info.index, testing::PrintToString(info.param));
  }
};
