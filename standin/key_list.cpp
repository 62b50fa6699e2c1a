/*
 * Cuts a key list into 3-character codes, gives codes readable names and finds the code a given
 * key means. MatchKey compares with what KeyName returns, so a change to a name there also changes
 * what is accepted as input.
 */
#include "standin/key_list.h"

#include <strings.h>

namespace standin {

std::vector<std::string> SplitKeyList(const std::string& list) {
  std::vector<std::string> codes;
  for (std::size_t at = 0; at + 3 <= list.size(); at += 3) codes.push_back(list.substr(at, 3));
  return codes;
}

static std::string FunctionKeyName(char digit) {
  return digit == '0' ? "F10" : std::string("F") + digit;
}

std::string KeyName(const std::string& code) {
  if (code.size() != 3) return code;
  if (code[0] == '^' && code[2] == '.') return std::string("^") + code[1];
  if (code == "\\Ec") return "ESC";
  if (code == "\\Cr") return "Enter";
  if (code[0] == '\\' && code[1] == 'F' && code[2] >= '0' && code[2] <= '9') return FunctionKeyName(code[2]);
  if (code[0] == '#' && code[1] == 'F' && code[2] >= '0' && code[2] <= '9') return "Shift-" + FunctionKeyName(code[2]);
  return code;
}

std::optional<int> MatchKey(const std::string& key, const std::vector<std::string>& codes) {
  // Digits alone after '#' make a position: "#2" gives index 1. "#F5" fails this test and is
  // compared as a code below, where the first of equal codes wins.
  if (key.size() > 1 && key[0] == '#' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    std::size_t number = std::stoul(key.substr(1));
    if (number >= 1 && number <= codes.size()) return static_cast<int>(number - 1);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (key == codes[i] || strcasecmp(key.c_str(), KeyName(codes[i]).c_str()) == 0)
      return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace standin
