// FAKEGREP.COM, the search tool that the KORVO scenarios name:
//   FAKEGREP [-OPTION...] WORD FILE...
// It names itself and its arguments on standard error, so that the
// transcript shows how the command was split, then prints every line of
// each FILE that holds WORD as NAME LINE: TEXT. Options do nothing.
#include "tests/dos/runtime/dos_io.h"
#include "tests/dos/tools/line_search.h"

int main(int argc, char** argv) {
  NameArguments("fakegrep", argc, argv);
  int first = 1;
  while (first < argc && argv[first][0] == '-') ++first;
  if (first == argc) {
    dos::Print(dos::kStderr, "fakegrep: no word\r\n");
    return 2;
  }
  for (int i = first + 1; i < argc; ++i) SearchFile("fakegrep", argv[first], argv[i]);
  return 0;
}
