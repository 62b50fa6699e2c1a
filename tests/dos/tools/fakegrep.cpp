// FAKEGREP.COM, the search tool that the KORVO scenarios name:
//   FAKEGREP [-OPTION...] WORD FILE...
// It names itself and its arguments on standard error, so that the
// transcript shows how the command was split, then prints every line of
// each FILE that holds WORD as NAME LINE: TEXT. Options do nothing.
#include "runtime/dos.h"
#include "tools/line_search.h"

extern "C" int main() {
  static char tail[128];
  static char* words[64];
  dos::CommandTail(tail, sizeof tail);
  int count = dos::SplitWords(tail, words, 64);
  dos::Print(dos::kStderr, "fakegrep:");
  for (int i = 0; i < count; ++i) {
    dos::Print(dos::kStderr, " [");
    dos::Print(dos::kStderr, words[i]);
    dos::Print(dos::kStderr, "]");
  }
  dos::Print(dos::kStderr, "\r\n");
  int first = 0;
  while (first < count && words[first][0] == '-') ++first;
  if (first == count) {
    dos::Print(dos::kStderr, "fakegrep: no word\r\n");
    return 2;
  }
  for (int i = first + 1; i < count; ++i) SearchFile("fakegrep", words[first], words[i]);
  return 0;
}
