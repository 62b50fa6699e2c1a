/*
 * Matches one argument against two fixed words and writes the text that belongs to the match
 * through WriteConsoleText. The synopsis is a constant, while the version line is formatted on
 * request. The return value tells KorvoMain, which asks only when no editor answers, whether to
 * end with status 0 or go on to its usage banner and status 1.
 */
#include "run/help.h"

#include <stdio.h>
#include <string.h>

#include "common/fixed_texts.h"
#include "platform/system.h"

// Kept within 80 columns: it is read on a terminal. The commands of the
// modes are ToolTable's rows; a test keeps the two in step.
const char HelpText[] =
    "Usage: korvo [OPTIONS]\n"
    "       korvo --help | --version\n"
    "\n"
    "Korvo searches a word across files, or collects a compiler's diagnostics,\n"
    "for the editor that starts it as its child: it marks every hit line in the\n"
    "editor and then walks the hits (^N next, ^B back, ESC end). It works only\n"
    "through that editor; started without one, it shows its banner and ends\n"
    "with status 1.\n"
    "\n"
    "OPTIONS is one string of a mode digit and option letters. A letter toggles\n"
    "its option; a later digit replaces an earlier one.\n"
    "  0       search mode (the default): the command in KORVO, else izgrep -t\n"
    "  1 to 5  compiler modes: cl -Zs, qcl -Zs, tcc -c, bcc -c, lcc -c\n"
    "  m       mark every hit (on)\n"
    "  d       drop the result file of an earlier run (on)\n"
    "  c       mark in the current file only: no result file, no tag jump\n"
    "  o       run the command once for every file open in the editor\n"
    "  r       have the editor prepare each file before marking in it\n"
    "  t       walk the hits after marking (tag-jump mode)\n"
    "  e       in modes 0 and 5, a file name ends at ':'\n"
    "\n"
    "Environment:\n"
    "  KORVO   the command of search mode, at most 31 characters\n"
    "  TMP     the directory of the result file _KORVO_.TMP (else the current one)\n"
    "\n"
    "man korvo tells more: every message, what it means, and the exit statuses.\n";

namespace {

// The whole argument, its end included: "--helpme" is no request for help.
template <size_t N>
bool IsWholly(const char* argument, const char (&word)[N]) {
  // N counts the literal's NUL, so the comparison takes in the argument's end: for "--help" N is
  // 7, and "--helpme" differs at the seventh character, 'm' against NUL.
  return strncmp(argument, word, N) == 0;
}

}  // namespace

bool AnswerHelpRequest(const char* argument) {
  if (IsWholly(argument, "--help")) {
    WriteConsoleText(HelpText);
    return true;
  }
  if (IsWholly(argument, "--version")) {
    // Besides "korvo ", the newline and the NUL, 16 bytes leave 8 characters for VersionText;
    // snprintf would cut a longer one and lose the newline.
    char line[16];
    snprintf(line, sizeof line, "korvo %s\n", VersionText);
    WriteConsoleText(line);
    return true;
  }
  return false;
}
