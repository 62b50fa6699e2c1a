// Which lines of a result file the marking pass must mark, in which file,
// and how the pass must end: worked out from the rules with the reference
// reading of result lines, on a copy of the editor's files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "editor_files.h"

namespace reference {

struct MarkOptions {
  uint16_t mode;
  bool colonForm, keepCurrent, prepareFiles;
};

struct MarkOutcome {
  // "mark NAME LINE" for each mark, "prepare NAME" for each "$M11J", NAME
  // being the editor's current file at that moment.
  std::vector<std::string> events;
  uint16_t result;
};

// The slot that a lookup of name (upper-cased) finds among the first
// count files, or -1: a slot holding exactly the name wins, then the one
// that ends in it right after '\', '/' or ':' with the fewest bytes in
// front, then the lowest. A leading "./" or ".\" is left out on both sides.
int FindSlot(const EditorFiles& files, const std::string& name);
// What the editor names as the current file: its slot when a letter names
// it, -1 for a file past the 32 lettered slots, kNoCurrentFile for none.
constexpr int kNoCurrentFile = -2;
int CurrentSlot(const EditorFiles& files);

// content: the result file's bytes as on disk; exists: whether it is there.
MarkOutcome ExpectedMarks(const std::string& content, bool exists, const MarkOptions& options,
                          EditorFiles files);

}  // namespace reference
