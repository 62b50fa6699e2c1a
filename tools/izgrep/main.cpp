// izgrep: prints the lines of files that hold a word as result lines
// "NAME LINE: TEXT", the form that Korvo's search mode reads back.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/izgrep/file_search.h"
#include "tools/izgrep/file_walk.h"
#include "tools/izgrep/help_text.h"
#include "tools/izgrep/messages.h"
#include "tools/izgrep/options.h"
#include "tools/izgrep/output_buffer.h"
#include "tools/izgrep/text_encoding.h"
#include "tools/izgrep/word_finder.h"

namespace {

constexpr int kSearched = 0;
constexpr int kTrouble = 2;

int Search(const izgrep::Options& options) {
  izgrep::WordFinder finder(options.word, options.ignore_case);
  izgrep::OutputBuffer out(STDOUT_FILENO);
  izgrep::FileSearcher searcher(finder, out, izgrep::IdentityOf(STDOUT_FILENO));
  izgrep::WalkArguments(options.files, options.recurse, searcher);
  if (!out.Flush()) {
    izgrep::NoteError("standard output", out.failed_errno());
    return kTrouble;
  }
  return kSearched;
}

}  // namespace

int main(int argc, char** argv) {
  izgrep::UseNoteEncoding(izgrep::EncodingOfEnvironment());
  std::vector<std::string> arguments(argv + 1, argv + argc);
  izgrep::ParsedArguments parsed = izgrep::ParseArguments(arguments);
  if (parsed.options.show_help) {
    std::fputs(izgrep::kHelpText, stdout);
    return std::fflush(stdout) == 0 ? kSearched : kTrouble;
  }
  if (parsed.options.show_version) {
    // The form of korvo --version: the program's name and the one version.
    std::printf("izgrep %s\n", KORVO_VERSION_TEXT);
    return std::fflush(stdout) == 0 ? kSearched : kTrouble;
  }
  if (!parsed.error.empty()) {
    izgrep::Note("usage", parsed.error + "; izgrep [-t] [-i] [-r] WORD FILE..., see izgrep --help");
    return kTrouble;
  }
  return Search(parsed.options);
}
