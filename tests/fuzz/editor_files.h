// The files of a plain editor, shared by the marking target's in-process
// editor and by its reference reading, which must agree on what the editor
// does; what the program does is what the two are there to tell apart.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct EditorFiles {
  std::vector<std::string> names;  // slot i holds names[i]
  int current = -1;
  uint8_t policy[4] = {};  // how the editor takes an open request, by name

  enum class Open { kOpened, kAlreadyOpen, kRefused, kFault };

  // What the editor does with a request to open name: the input chose a
  // policy per name; an opened file becomes current, in a new slot unless
  // one holds the name already (letter case aside, as on DOS).
  Open OpenRequest(const std::string& name);
  // "$M16F!x.": slot index becomes current when it holds a file.
  void Select(size_t index);
  const std::string& CurrentName() const;
};

// Whether text[at] is the second byte of a code page 932 character (ヂ is
// 83h 61h, 表 95h 5Ch): no letter to upper-case and no separator.
bool SecondByteAt(const std::string& text, size_t at);
std::string UpperCase(std::string text);
