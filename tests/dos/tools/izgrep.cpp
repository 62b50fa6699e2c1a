// IZGREP.COM, the search tool of search mode on DOS:
//   IZGREP [-OPTION...] WORD FILE...
// A fixed-string search printing "NAME LINE: TEXT" for every hit. COMMAND.COM
// passes wildcards through, so the tool expands them itself, and sorts the
// names it finds so that the order never depends on the host directory.
#include "runtime/dos.h"
#include "tools/line_search.h"

namespace {

constexpr int kMaxNames = 128;
constexpr int kNameRoom = 80;
char Names[kMaxNames][kNameRoom];

bool HasWildcard(const char* spec) {
  for (; *spec; ++spec)
    if (*spec == '*' || *spec == '?') return true;
  return false;
}

int Compare(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// The matches of spec, each with spec's directory in front, sorted.
int Expand(const char* spec) {
  uint16_t directory = 0;  // length of spec's directory part
  for (uint16_t i = 0; spec[i]; ++i)
    if (spec[i] == '\\' || spec[i] == '/' || spec[i] == ':') directory = static_cast<uint16_t>(i + 1);
  int count = 0;
  for (const char* found = dos::FindFirst(spec); found && count < kMaxNames; found = dos::FindNext()) {
    char* name = Names[count++];
    uint16_t at = 0;
    for (; at < directory && at + 1 < kNameRoom; ++at) name[at] = spec[at];
    name[at] = '\0';
    dos::Append(name, kNameRoom, found);
  }
  for (int i = 1; i < count; ++i)  // insertion sort: a few names at most
    for (int j = i; j > 0 && Compare(Names[j - 1], Names[j]) > 0; --j) {
      char swap[kNameRoom];
      memcpy(swap, Names[j], kNameRoom);
      memcpy(Names[j], Names[j - 1], kNameRoom);
      memcpy(Names[j - 1], swap, kNameRoom);
    }
  return count;
}

}  // namespace

extern "C" int main() {
  static char tail[128];
  static char* words[64];
  dos::CommandTail(tail, sizeof tail);
  int count = dos::SplitWords(tail, words, 64);
  int first = 0;
  while (first < count && words[first][0] == '-') ++first;
  if (first == count) {
    dos::Print(dos::kStderr, "izgrep: no word\r\n");
    return 2;
  }
  const char* word = words[first];
  int status = 0;
  for (int i = first + 1; i < count; ++i) {
    if (!HasWildcard(words[i])) {
      if (!SearchFile("izgrep", word, words[i])) status = 2;
      continue;
    }
    int names = Expand(words[i]);
    for (int n = 0; n < names; ++n)
      if (!SearchFile("izgrep", word, Names[n])) status = 2;
  }
  return status;
}
