#include "platform/posix/typed_text.h"

#include <strings.h>

#include <cstring>

#include "platform/system.h"

namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsSecondByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The quoting of /bin/sh's command language at the byte being read. What
// a substitution holds ($(...), `...`) is read in the quoting around it:
// a typed text rarely holds one, and then with characters whose second
// bytes are letters as often as not.
enum class Quoting : uint8_t { kOutside, kSingle, kDouble };

// Outside quotes a backslash before a byte that means nothing to the shell
// leaves that byte as it is, so every byte but a letter gets one, and no
// shell's list of special bytes need be matched.
bool NeedsBackslash(unsigned char second, Quoting quoting) {
  if (second >= 0x80) return false;
  switch (quoting) {
    case Quoting::kSingle: return false;
    case Quoting::kDouble: return second == '\\' || second == '`';
    case Quoting::kOutside: return !IsAsciiLetter(second);
  }
  return false;
}

}  // namespace

TextEncoding EncodingNamed(const char* value) {
  if (!value || !*value || strcasecmp(value, "CP932") == 0) return TextEncoding::kCodePage932;
  if (strcasecmp(value, "UTF-8") == 0) return TextEncoding::kUtf8;
  return TextEncoding::kUnknown;
}

TextEncoding EditorEncoding() {
  constexpr char kName[] = "YMSVC_ENCODING=";
  for (const char* const* entry = ProgramEnvironment(); *entry; ++entry)
    if (std::strncmp(*entry, kName, sizeof kName - 1) == 0) return EncodingNamed(*entry + sizeof kName - 1);
  return TextEncoding::kCodePage932;
}

std::string ProtectSecondBytes(const std::string& command, TextEncoding encoding) {
  if (encoding != TextEncoding::kCodePage932) return command;
  std::string out;
  out.reserve(command.size() * 2);
  Quoting quoting = Quoting::kOutside;
  bool escaped = false;  // the byte before was a backslash that takes the next
  for (std::size_t i = 0; i < command.size(); ++i) {
    auto c = static_cast<unsigned char>(command[i]);
    out += command[i];
    if (IsLeadByte(c) && i + 1 < command.size() && IsSecondByte(static_cast<unsigned char>(command[i + 1]))) {
      // A backslash before the character takes its first byte only.
      escaped = false;
      auto second = static_cast<unsigned char>(command[++i]);
      if (NeedsBackslash(second, quoting)) out += '\\';
      out += command[i];
      continue;
    }
    if (escaped) {
      escaped = false;
      continue;
    }
    switch (quoting) {
      case Quoting::kOutside:
        if (c == '\\') escaped = true;
        else if (c == '\'') quoting = Quoting::kSingle;
        else if (c == '"') quoting = Quoting::kDouble;
        break;
      case Quoting::kSingle:
        if (c == '\'') quoting = Quoting::kOutside;
        break;
      case Quoting::kDouble:
        // Inside double quotes a backslash takes only $ ` " \ and a line
        // end; before any other byte both stay, which changes no quoting.
        if (c == '\\') escaped = true;
        else if (c == '"') quoting = Quoting::kOutside;
        break;
    }
  }
  return out;
}

bool CommandCanCarryTyped(const char* text) {
  if (EditorEncoding() != TextEncoding::kUnknown) return true;
  for (const char* c = text; *c; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80) return false;
  return true;
}
