// IZGREP.COM, the search tool of search mode on DOS:
//   IZGREP [-OPTION...] [--] WORD FILE...
// A fixed-string search printing "NAME LINE: TEXT" for every hit. COMMAND.COM
// passes wildcards through, so the tool expands them itself, and sorts the
// names it finds so that the order never depends on the host directory.
#include <string.h>

#include "tests/dos/runtime/dos_io.h"
#include "tests/dos/tools/line_search.h"

namespace {

constexpr int kMaxNames = 128;
constexpr size_t kNameRoom = 80;
char Names[kMaxNames][kNameRoom];

bool HasWildcard(const char* spec) { return strchr(spec, '*') || strchr(spec, '?'); }

// The matches of spec, each with spec's directory in front as spec writes
// it, sorted byte by byte; names that would not fit are left out.
int Expand(const char* spec) {
  size_t directory = 0;
  for (size_t i = 0; spec[i]; ++i)
    if (spec[i] == '\\' || spec[i] == '/' || spec[i] == ':') directory = i + 1;
  int count = 0;
  for (const char* found = dos::FindFirst(spec); found && count < kMaxNames; found = dos::FindNext()) {
    if (directory + strlen(found) >= kNameRoom) continue;
    char* name = Names[count++];
    memcpy(name, spec, directory);
    strcpy(name + directory, found);
  }
  for (int i = 1; i < count; ++i)  // insertion sort: a few names at most
    for (int j = i; j > 0 && strncmp(Names[j - 1], Names[j], kNameRoom) > 0; --j) {
      char swap[kNameRoom];
      memcpy(swap, Names[j], kNameRoom);
      memcpy(Names[j], Names[j - 1], kNameRoom);
      memcpy(Names[j - 1], swap, kNameRoom);
    }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  // Options end at the first word that is none, or after "--", which puts
  // a word that begins with '-' in the word's place.
  while (first < argc && argv[first][0] == '-')
    if (strncmp(argv[first++], "--", 3) == 0) break;
  if (first == argc) {
    dos::Print(dos::kStderr, "izgrep: no word\r\n");
    return 2;
  }
  const char* word = argv[first];
  int status = 0;
  for (int i = first + 1; i < argc; ++i) {
    if (!HasWildcard(argv[i])) {
      if (!SearchFile("izgrep", word, argv[i])) status = 2;
      continue;
    }
    int names = Expand(argv[i]);
    for (int n = 0; n < names; ++n)
      if (!SearchFile("izgrep", word, Names[n])) status = 2;
  }
  return status;
}
