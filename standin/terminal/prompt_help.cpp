/*
 * Makes help strings from fixed text and the arguments alone; it keeps no state and draws nothing.
 * Unless a re-run supplies the answer, TerminalFace::Prompt takes the forms from KorvoPromptHelp
 * and puts the SavedFilesLine sentence at the front of each. An empty result means there is
 * nothing to say, and Prompt tests for it.
 */
#include "standin/terminal/prompt_help.h"

namespace standin::terminal {

namespace {

// terminal_face.cpp has its own copy of this constant, so both must change together.
constexpr uint16_t kSearchWordPrompt = 4;
constexpr uint16_t kFilesPrompt = 1;

}  // namespace

HelpForms OptionStringHelp() {
  // Ten lines of at most 79 columns; the narrow form covers the same options in twelve lines of at
  // most 60, so an option that changes must change in both.
  std::vector<std::string> wide = {
      "Korvo's option string: a mode digit and option letters, in any order. Each",
      "letter turns its option over: m and d start on, so \"m\" turns marking off.",
      "  0    search mode (the default): asks for a word and the files to search",
      "  1-5  a compiler mode on the file in slot 1: 1 cl, 2 qcl, 3 tcc, 4 bcc, 5 lcc",
      "  m    mark the hits (on)           d  drop the last result file first (on)",
      "  t    tag jump after marking: ^N next hit, ^B back, ESC ends",
      "  o    run once per open file       c  keep to the current file, no tag jump",
      "  r    prepare files for marking    e  NAME:LINE:text result lines (modes 0, 5)",
      "Empty: search mode, marking the hits. At Korvo's word prompt an empty answer",
      "takes the word at the cursor; at its file prompt, the current file.",
  };
  std::vector<std::string> narrow = {
      "Option string: a mode digit and letters, any order; each",
      "letter turns its option over (m and d start on).",
      "  0    search (the default): asks for a word, then the files",
      "  1-5  compile slot 1: 1 cl, 2 qcl, 3 tcc, 4 bcc, 5 lcc",
      "  m    mark the hits (on)",
      "  d    drop the last result file first (on)",
      "  t    tag jump: ^N next hit, ^B back, ESC ends",
      "  o    once per open file",
      "  c    the current file only, no tag jump",
      "  r    prepare files for marking",
      "  e    NAME:LINE:text result lines (modes 0, 5)",
      "Empty: search mode, marking the hits.",
  };
  return {wide, narrow};
}

// With A.C and B.H saved and C.C failed: "Saved before the run: A.C, B.H. Could not save: C.C."
std::string SavedFilesLine(const std::vector<std::string>& saved, const std::vector<std::string>& failed) {
  auto list = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  std::string line;
  if (!saved.empty()) line = "Saved before the run: " + list(saved) + ".";
  if (!failed.empty()) line += std::string(line.empty() ? "" : " ") + "Could not save: " + list(failed) + ".";
  return line;
}

HelpForms KorvoPromptHelp(uint16_t kind, const std::string& word, const std::string& file) {
  if (kind == kSearchWordPrompt) {
    if (word.empty()) return {{"Enter with nothing typed takes the word at the cursor; there is none there now."}};
    return {{"Enter with nothing typed searches the word at the cursor: " + word}};
  }
  if (kind == kFilesPrompt) {
    std::string line = "The files to search: a name or a shell pattern such as *.c. Nothing typed: ";
    return {{line + (file.empty() ? "the current file." : "the current file, " + file + ".")}};
  }
  // No form at all, rather than one empty form: Prompt adds a form itself when it has a
  // saved-files line to show.
  return {};
}

}  // namespace standin::terminal
