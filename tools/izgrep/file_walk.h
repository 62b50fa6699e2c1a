// Turning the FILE arguments into the files to search: patterns that the
// shell left unexpanded are expanded here, and with recursion directories
// are walked. Problems with an argument are noted on standard error and the
// walk goes on.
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

// Visits, in order: each argument that exists; for an argument that does
// not exist and holds a wildcard, each path that matches it, sorted; under
// recurse, every file below a directory, entries in byte order of their
// names, symbolic links to directories not followed.
void WalkArguments(const std::vector<std::string>& arguments, bool recurse, FileVisitor& visitor);

// True when text holds '*', '?' or '['.
bool HoldsWildcard(std::string_view text);

}  // namespace izgrep
