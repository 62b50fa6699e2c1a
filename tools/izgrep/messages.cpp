#include "tools/izgrep/messages.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace izgrep {

namespace {

TextEncoding note_encoding = TextEncoding::kSingleByte;

bool IsEightBitControl(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

void AppendEightBitControl(unsigned char byte, std::string& shown) {
  shown += "^[";
  shown += static_cast<char>(byte - 0x40);
}

}  // namespace

std::string VisibleName(std::string_view name, TextEncoding encoding) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);  // ESC is ^[, DEL is ^?
      ++at;
    } else if (std::size_t length = MultiByteLength(name.substr(at), encoding)) {
      auto second = static_cast<unsigned char>(name[at + 1]);
      if (encoding == TextEncoding::kUtf8 && byte == 0xC2 && IsEightBitControl(second)) {
        AppendEightBitControl(second, shown);
      } else {
        shown.append(name, at, length);
      }
      at += length;
    } else if (IsEightBitControl(byte)) {
      AppendEightBitControl(byte, shown);
      ++at;
    } else {
      shown += name[at++];
    }
  }
  return shown;
}

void UseNoteEncoding(TextEncoding encoding) { note_encoding = encoding; }

void Note(std::string_view subject, std::string_view text) {
  // One write per note keeps notes whole when several programs share the
  // terminal. The subject is a name from the disk or the command line,
  // which may hold anything: its control bytes are shown, never sent.
  std::string line = "izgrep: ";
  line += VisibleName(subject, note_encoding);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void NoteError(std::string_view subject, int error_number) { Note(subject, std::strerror(error_number)); }

}  // namespace izgrep
