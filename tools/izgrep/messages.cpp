#include "tools/izgrep/messages.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace izgrep {

std::string VisibleName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size(); ++at) {
    auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);  // ESC is ^[, DEL is ^?
    } else if (byte == 0xC2 && at + 1 < name.size() && static_cast<unsigned char>(name[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[at + 1]) <= 0x9F) {
      // A C1 control in UTF-8 (U+0080 to U+009F), which a terminal acts on
      // as it does on ESC and the byte less 40h: shown as that pair.
      shown += "^[";
      shown += static_cast<char>(static_cast<unsigned char>(name[++at]) - 0x40);
    } else {
      shown += name[at];
    }
  }
  return shown;
}

void Note(std::string_view subject, std::string_view text) {
  // One write per note keeps notes whole when several programs share the
  // terminal. The subject is a name from the disk or the command line,
  // which may hold anything: its control bytes are shown, never sent.
  std::string line = "izgrep: ";
  line += VisibleName(subject);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void NoteError(std::string_view subject, int error_number) { Note(subject, std::strerror(error_number)); }

}  // namespace izgrep
