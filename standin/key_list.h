// The key-list notation of YMSVC_Yumo: a text of 3-character key codes, for
// instance "^N.^B.\Ec\F5#F5". Each code is a prefix and two characters:
//   ^X.  the control key with letter X (the '.' fills the code)
//   \Ec  ESC;  \Cr  Enter;  \Fn  function key n (0 stands for F10)
//   #Fn  shift with function key n
// The answer is the 1-based number of the code whose key was pressed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standin {

// The codes of a key list in order; a short tail (fewer than 3 characters)
// is no key and is dropped.
std::vector<std::string> SplitKeyList(const std::string& list);
// A code's readable name: "^N", "ESC", "Enter", "F5", "Shift-F5"; an unknown
// code is named by itself.
std::string KeyName(const std::string& code);
// The 0-based index in codes of the key named by key: a code itself, a name
// as KeyName gives it (in any case), or "#n" for the n-th code (from 1).
std::optional<int> MatchKey(const std::string& key, const std::vector<std::string>& codes);

}  // namespace standin
