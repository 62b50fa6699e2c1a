// Turning the FILE arguments into the files to search: patterns that the
// shell left unexpanded are expanded here, and directories are walked.
// Problems with an argument are noted on standard error and the walk goes
// on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace izgrep {

class FileVisitor {
 public:
  virtual ~FileVisitor() = default;
  // path names something that is not a directory; whether it is searched
  // is the visitor's business.
  virtual void VisitFile(const std::string& path) = 0;
};

// Visits, in order: each argument that exists, a directory by every file
// below it; for an argument that does not exist and holds a wildcard, each
// path that matches it, sorted, where a directory is walked only under
// recurse. A directory's entries are taken in byte order of their names;
// version-control folders met on the way are left out, and symbolic links
// to directories are not followed, not even one swapped in while the walk
// goes on (that directory is noted and skipped).
void WalkArguments(const std::vector<std::string>& arguments, bool recurse, FileVisitor& visitor);

// True when text holds '*', '?' or '['.
bool HoldsWildcard(std::string_view text);

// True for the names of the folders in which version-control systems keep
// their history (".git", "CVS", ...), which a search of a tree passes over.
bool IsVersionControlName(std::string_view name);

}  // namespace izgrep
