/*
 * Holds the complete --help output as one constant; the header has to be included here because its
 * extern declaration gives the const pointer external linkage, without which other sources could
 * not link to it.
 */
#include "tools/izgrep/help_text.h"

namespace izgrep {

// A raw string, so quotes and backslashes stand as they print, and the text may not contain a
// closing parenthesis directly followed by a double quote, which would end it. It starts right
// after the opening parenthesis, so no blank line comes first. Some statements mirror code and
// must change with it: the 32 KiB probe is kBinaryProbeSize, the three wildcard characters are
// those of HoldsWildcard, and the byte order under -r comes from the sort in WalkDirectory.
const char* const kHelpText = R"(Usage: izgrep [-t] [-i] [-r] WORD FILE...
       izgrep --help | --version
Print every line of each FILE that holds WORD as a result line

  NAME LINE: TEXT

NAME is the file's path as given or as found, LINE the line's number
counting from 1, TEXT the line without its line end.

Options:
  -t      print result lines "NAME LINE: TEXT"; this is the only output
          form, so it is also the default
  -i      match the ASCII letters A-Z and a-z regardless of case
  -r      search each directory given as FILE and all directories below it
  --      take the next argument as WORD even when it starts with '-'
  --help  show this text and exit
  --version
          show the version and exit

WORD is a fixed string matched byte for byte, not a pattern. An argument is
an option only when it is --help, --version, --, or '-' followed by the
letters t, i and r alone; the first other argument is WORD (so "->next" needs no escape),
and every argument after WORD is a FILE.

Files:
  A FILE that does not exist and holds '*', '?' or '[' is expanded as a
  wildcard pattern, as the shell would, for callers that quote patterns.
  Without -r a directory is not searched: one named as FILE gets a note,
  one matched by a pattern is passed over. Under -r, files are taken in
  byte order of their names; symbolic links to directories are not
  followed. Files that are not regular files are skipped with a note;
  binary files (a NUL byte in the first 32 KiB) are skipped silently. The
  file that standard output goes to is never read, so a result file
  appended to with >> is skipped when it is among the FILEs. Lines end at
  LF; a CR just before the LF is not part of TEXT. Standard input is never
  read.

Names:
  A NAME that holds a blank (space or tab) is printed in double quotes,
  "my file.c 12: text". A NAME that holds ':' but no '/' or '\' is printed
  with "./" in front, so that the ':' is not read as the end of the name.
  A path that holds '"', ';', CR or LF cannot be read back from a result
  line; such a file's hits are not printed, and a note names the file.

Exit status:
  0  the search ran, whether or not anything matched, also when a FILE is
     missing or unreadable (a note on standard error names it)
  2  a usage error, or standard output could not be written
)";

}  // namespace izgrep
