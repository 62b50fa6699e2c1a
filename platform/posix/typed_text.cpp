#include "platform/posix/typed_text.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/code_page_932.h"
#include "platform/system.h"

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The quoting of /bin/sh's command language at the byte being read.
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

// The command read as the shell reads it, far enough to know the quoting
// at each byte. A $(...) is a command of its own, quoted afresh inside
// whatever quotes stand around it. A backquoted `...` is read twice: first
// to its closing backquote, taking the backslash off every \\, \` and \$
// (and \" inside double quotes), then what is left as a command of its own.
// So each backquoted text gets a reading of its own, and what that reading
// writes goes out through the readings around it, each giving back the
// backslashes that its first pass takes off.
class CommandReader {
 public:
  explicit CommandReader(std::string& out) : out_(out), readings_(1) {}

  void Byte(unsigned char c) { ByteAt(0, c); }
  void Character(unsigned char lead, unsigned char second) { CharacterAt(0, lead, second); }

 private:
  struct Frame {
    Quoting quoting;
    bool substitution;     // opened by "$(": its ")" closes it
    uint16_t parentheses;  // open "(" of its own
  };
  struct Reading {
    std::vector<Frame> frames{Frame{Quoting::kOutside, false, 0}};
    bool escaped = false;  // the byte before was a backslash that takes the next
    bool dollar = false;   // the byte before was a '$' of the shell's
    // A backquoted text is open: the next reading reads it.
    bool backquoted = false;
    bool backquoteInDouble = false;
    bool backslash = false;  // in the backquoted text: a backslash whose next byte decides
  };
  // Deeper backquotes need twice the backslashes at every level; past
  // this many, one is read as a plain byte.
  static constexpr std::size_t kDeepest = 8;

  // A byte that the reading at level keeps, written out through the
  // readings around it.
  void Put(std::size_t level, char c) {
    if (level == 0) {
      out_ += c;
      return;
    }
    if (c == '\\' || c == '`') Put(level - 1, '\\');
    Put(level - 1, c);
  }

  // In a backquoted text: the bytes its first pass hands on to the next
  // reading. True when the byte was taken that way.
  bool InBackquotes(std::size_t level, unsigned char c) {
    Reading& reading = readings_[level];
    if (!reading.backquoted) return false;
    if (reading.backslash) {
      reading.backslash = false;
      bool taken = c == '\\' || c == '`' || c == '$' || (c == '"' && reading.backquoteInDouble);
      if (!taken) ByteAt(level + 1, '\\');
      ByteAt(level + 1, c);
    } else if (c == '\\') {
      reading.backslash = true;
    } else if (c == '`') {
      reading.backquoted = false;
      readings_.resize(level + 1);  // with whatever it had open
      Put(level, '`');
    } else {
      ByteAt(level + 1, c);
    }
    return true;
  }

  void CharacterAt(std::size_t level, unsigned char lead, unsigned char second) {
    Reading& reading = readings_[level];
    if (reading.backquoted) {
      if (reading.backslash) ByteAt(level + 1, '\\');
      reading.backslash = false;
      return CharacterAt(level + 1, lead, second);
    }
    // A backslash before the character takes its first byte only.
    reading.escaped = reading.dollar = false;
    Put(level, static_cast<char>(lead));
    if (NeedsBackslash(second, reading.frames.back().quoting)) Put(level, '\\');
    Put(level, static_cast<char>(second));
  }

  void ByteAt(std::size_t level, unsigned char c) {
    if (InBackquotes(level, c)) return;
    Put(level, static_cast<char>(c));
    Reading& reading = readings_[level];
    bool after_dollar = reading.dollar;
    reading.dollar = false;
    if (reading.escaped) {
      reading.escaped = false;
      return;
    }
    Frame& frame = reading.frames.back();
    bool opens_backquote = false;
    switch (frame.quoting) {
      case Quoting::kSingle:
        if (c == '\'') reading.frames.pop_back();
        return;
      case Quoting::kDouble:
        // Inside double quotes a backslash takes only $ ` " \\ and a line
        // end; before any other byte both stay, which changes no quoting.
        if (c == '\\') reading.escaped = true;
        else if (c == '"') reading.frames.pop_back();
        else if (c == '$') reading.dollar = true;
        else if (c == '(' && after_dollar) reading.frames.push_back(Frame{Quoting::kOutside, true, 0});
        else opens_backquote = c == '`';
        break;
      case Quoting::kOutside:
        if (c == '\\') reading.escaped = true;
        else if (c == '\'') reading.frames.push_back(Frame{Quoting::kSingle, false, 0});
        else if (c == '"') reading.frames.push_back(Frame{Quoting::kDouble, false, 0});
        else if (c == '$') reading.dollar = true;
        else if (c == '(' && after_dollar) reading.frames.push_back(Frame{Quoting::kOutside, true, 0});
        else if (c == '(') ++frame.parentheses;
        else if (c == ')' && frame.parentheses > 0) --frame.parentheses;
        else if (c == ')' && frame.substitution) reading.frames.pop_back();
        else opens_backquote = c == '`';
        break;
    }
    if (!opens_backquote || level + 1 >= kDeepest) return;
    reading.backquoted = true;
    reading.backquoteInDouble = frame.quoting == Quoting::kDouble;
    readings_.emplace_back();  // reading is not used after this
  }

  std::string& out_;
  std::vector<Reading> readings_;  // [level + 1] reads the text backquoted at level
};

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
  CommandReader reader(out);
  for (std::size_t i = 0; i < command.size(); ++i) {
    auto c = static_cast<unsigned char>(command[i]);
    if (IsLeadByte(c) && i + 1 < command.size() && IsSecondByte(static_cast<unsigned char>(command[i + 1]))) {
      reader.Character(c, static_cast<unsigned char>(command[++i]));
    } else {
      reader.Byte(c);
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

bool EditorTextInCodePage932() { return EditorEncoding() == TextEncoding::kCodePage932; }
