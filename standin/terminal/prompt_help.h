// What the view says under its prompts and Korvo's, above the status line:
// the meaning of the option letters where they are typed, and what an
// empty answer to Korvo's prompts stands for. UTF-8 lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin::terminal {

// For F9's option string: each mode digit and letter, and the empty rule.
std::vector<std::string> OptionStringHelp();

// For a prompt of Korvo's, by the kind its request gives (4: the search
// word, 1: the files); empty for other kinds. word: the word at the cursor
// (UTF-8, empty when there is none); file: the current file's name.
std::vector<std::string> KorvoPromptHelp(uint16_t kind, const std::string& word, const std::string& file);

}  // namespace standin::terminal
