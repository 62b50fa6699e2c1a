#include "tools/izgrep/messages.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace izgrep {

void Note(std::string_view subject, std::string_view text) {
  // One write per note keeps notes whole when several programs share the
  // terminal.
  std::string line = "izgrep: ";
  line += subject;
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void NoteError(std::string_view subject, int error_number) { Note(subject, std::strerror(error_number)); }

}  // namespace izgrep
