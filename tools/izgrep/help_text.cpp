/*
 * Holds the usage text of izgrep as one constant string, and stops the build when the name length
 * quoted in it no longer matches kLongestReadName.
 */
#include "tools/izgrep/help_text.h"

#include "tools/izgrep/result_line.h"

namespace izgrep {

// The text is a plain literal, so its "63 bytes" cannot follow the constant by itself. Whoever
// changes the constant has to change the text, the manual page and this check together.
static_assert(kLongestReadName == 63, "the text below (and izgrep.1) names the longest name Korvo reads");

// A raw string: line breaks, quotes and backslashes are printed as they stand, and a closing
// parenthesis directly followed by a double quote would end it early. Other facts are repeated
// here without a check and must be kept in step by hand: the 32 KiB probe is kBinaryProbeSize in
// file_search.h, and the version-control names are the list in IsVersionControlName. A const
// object at namespace scope is local to its file unless declared extern first, so the include of
// help_text.h has to stay.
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
  -r      also search the directories that a pattern matches, and all
          directories below them
  --      take the next argument as WORD even when it starts with '-'
  --help  show this text and exit
  --version
          show the version and exit

WORD is a fixed string matched byte for byte, not a pattern. An argument is
an option only when it is --help, --version, --, or '-' followed by the
letters t, i and r alone; the first other argument is WORD (so "->next"
needs no escape), and every argument after WORD is a FILE.

Files:
  A FILE that does not exist and holds '*', '?' or '[' is expanded as a
  wildcard pattern, as the shell would, for callers that quote patterns.
  A directory named as FILE is searched with all directories below it, so
  "izgrep -t foo ." searches the tree here; one matched by a pattern is
  passed over unless -r is given. Entries are taken in byte order of their
  names, named DIR/NAME. Version-control folders met on the way (.git,
  .hg, .svn, .bzr, _darcs, .pijul, .jj, CVS, RCS, SCCS) are left out, and
  symbolic links to directories are not followed; an unreadable directory
  or a link loop gets a note. Files that are not regular files are
  skipped with a note; binary files (a NUL byte in the first 32 KiB) are
  skipped silently. The file that standard output goes to is never read,
  so a result file appended to with >> is skipped when it is among the
  FILEs. Lines end at LF; a CR just before the LF is not part of TEXT.
  Standard input is never read.

Notes:
  Notes on standard error show a name's control bytes visibly: ESC as ^[,
  and a byte 80h-9Fh that is no part of a character of the locale's
  encoding (UTF-8; code page 932; none in other locales) as ^[ and the
  byte less 40h (9Bh as ^[[). Result lines keep their bytes.

Names:
  A NAME that holds a blank (space or tab) is printed in double quotes,
  "my file.c 12: text". A NAME that holds ':' but no '/' or '\' is printed
  with "./" in front, so that the ':' is not read as the end of the name.
  A path that holds '"', ';', CR or LF cannot be read back from a result
  line; such a file's hits are not printed, and a note names the file.
  Korvo reads names of at most 63 bytes: the lines of a file with a longer
  NAME are printed, but a note says that they cannot be marked.

Exit status:
  0  the search ran, whether or not anything matched, also when a FILE is
     missing or unreadable (a note on standard error names it)
  2  a usage error, or standard output could not be written
)";

}  // namespace izgrep
