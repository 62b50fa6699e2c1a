// What the view says under its prompts and Korvo's, above the status line:
// the meaning of the option letters where they are typed, and what an
// empty answer to Korvo's prompts stands for. UTF-8 lines, in one or more
// forms, the first preferred: the painter takes the first form whose
// lines fit the screen's width and rows, and wraps a line that is wider
// at its blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin::terminal {

using HelpForms = std::vector<std::vector<std::string>>;

// For F9's option string: each mode digit and letter, and the empty rule;
// two columns for 80 columns, one for narrower screens.
HelpForms OptionStringHelp();

// A line for the first of Korvo's prompts of a run, naming the files that
// its "$M06F" saved (names UTF-8); empty when none were.
std::string SavedFilesLine(const std::vector<std::string>& saved, const std::vector<std::string>& failed);

// For a prompt of Korvo's, by the kind its request gives (4: the search
// word, 1: the files); empty for other kinds. word: the word at the cursor
// (UTF-8, empty when there is none); file: the current file's name.
HelpForms KorvoPromptHelp(uint16_t kind, const std::string& word, const std::string& file);

}  // namespace standin::terminal
