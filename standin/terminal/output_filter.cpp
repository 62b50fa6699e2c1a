/*
 * Rewrites a stream of output bytes so that text, tabs, line ends, simple colours and erasing to
 * the line's end pass, while other control bytes come out in visible form, such as ^G or <9B>.
 * Feed takes chunks cut anywhere: part of a character, an escape sequence or a run of carriage
 * returns waits in members until a later byte settles it. Text goes through Put, which also
 * records the line, so that the last line that is not blank can be kept. Finish must follow the
 * last Feed, or what still waits is missing from the output and a colour may stay on.
 */
#include "standin/terminal/output_filter.h"

#include <cstdlib>

namespace standin::terminal {

namespace {

constexpr std::size_t kMaxSequence = 32;  // longer: no colour of ours

enum class Colour { kKept, kDropped, kOther };

// What an SGR parameter does to how text looks.
Colour ColourOf(long number) {
  // A dropped parameter does not spoil its sequence: "1;40" still gives bold, without the
  // background.
  if (number == 7 || number == 8 || number == 30 || number == 90 || (number >= 40 && number <= 47) ||
      (number >= 100 && number <= 107))
    return Colour::kDropped;
  if (number == 0 || number == 1 || number == 2 || number == 3 || number == 4 || (number >= 22 && number <= 24) ||
      number == 27 || (number >= 31 && number <= 37) || number == 39 || number == 49 ||
      (number >= 91 && number <= 97))
    return Colour::kKept;
  return Colour::kOther;
}

bool IsC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

}  // namespace

// False refuses the whole sequence, which the caller then shows as text: "38;5;1" fails at 38.
// True with shown empty means that every parameter was dropped, so nothing is written.
bool ColourToShow(const std::string& parameters, std::string& shown) {
  std::string kept;
  bool any = false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = parameters.find(';', start);
    std::string part = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.size() > 3) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    // An empty parameter counts as 0, the reset, so a bare ESC[m passes.
    Colour colour = part.empty() ? Colour::kKept : ColourOf(std::strtol(part.c_str(), nullptr, 10));
    if (colour == Colour::kOther) return false;
    if (colour == Colour::kKept) {
      // The flag, not the length of kept, decides on the separator, since a kept parameter may be
      // empty: ";1" stays ";1".
      kept += (any ? ";" : "") + part;
      any = true;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  shown = any ? "\x1b[" + kept + "m" : std::string();
  return true;
}

void OutputFilter::Put(char byte, std::string& out) {
  out += byte;
  // The cap limits only the recorded line; out still gets every byte.
  if (line_.size() < kMaxLastLine) line_ += byte;
}

void OutputFilter::PutVisible(unsigned char byte, std::string& out) {
  Put('^', out);
  Put(byte == 0x7F ? '?' : static_cast<char>(byte + 0x40), out);
}

void OutputFilter::PutHigh(unsigned char byte, std::string& out) {
  if (!IsC1(byte)) return Put(static_cast<char>(byte), out);
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : {'<', kHex[byte >> 4], kHex[byte & 15], '>'}) Put(c, out);
}

void OutputFilter::EndLine(std::string& out) {
  out += "\r\n";
  // A blank line leaves the earlier last line in place.
  if (line_.find_first_not_of(" \t") != std::string::npos) last_line_ = line_;
  line_.clear();
}

void OutputFilter::FlushPending(std::string& out) {
  for (char c : pending_) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) PutVisible(byte, out);
    else Put(c, out);
  }
  pending_.clear();
}

void OutputFilter::FlushCharacter(std::string& out) {
  for (char c : character_) PutHigh(static_cast<unsigned char>(c), out);
  character_.clear();
  character_left_ = 0;
}

// Holds back the first byte of a longer character until Feed has seen the rest; any other high
// byte is written at once.
void OutputFilter::Text(unsigned char byte, std::string& out) {
  next_ = text_encoding::StartOf(byte, encoding_);
  if (next_.following == 0) return PutHigh(byte, out);
  character_.assign(1, static_cast<char>(byte));
  character_left_ = next_.following;
}

void OutputFilter::Feed(const char* bytes, std::size_t length, std::string& out) {
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (character_left_ > 0) {
      if (next_.Takes(byte)) {
        character_ += static_cast<char>(byte);
        next_ = {};  // UTF-8's later bytes: 80h-BFh
        // A complete character skips PutHigh, because the second byte of a double-byte one may lie
        // in 80h-9Fh without being a control.
        if (--character_left_ > 0) continue;
        // U+0080 to U+009F are the C1 controls themselves.
        if (encoding_ == TextEncoding::kUtf8 && character_.size() == 2 && character_[0] == '\xC2' && IsC1(byte))
          PutHigh(byte, out);
        else
          for (char c : character_) Put(c, out);
        character_.clear();
        continue;
      }
      // The byte that broke the character may be a line feed or an ESC, so it still goes through
      // the tests below.
      FlushCharacter(out);  // and the byte on its own, below
    }
    switch (state_) {
      case State::kCarriageReturn:
        if (byte == '\r') {
          ++returns_;
          continue;
        }
        state_ = State::kText;
        if (byte == '\n') {
          returns_ = 0;
          EndLine(out);
          continue;
        }
        // Returns not followed by a line feed are shown: "50%\r60%" becomes "50%^M60%", whereas
        // "\r\r\n" is a single line end.
        for (; returns_ > 0; --returns_) PutVisible('\r', out);
        break;  // the byte itself as text, below
      case State::kEscape:
        if (byte == '[') {
          pending_ += '[';
          state_ = State::kCsi;
          continue;
        }
        state_ = State::kText;
        FlushPending(out);
        break;
      case State::kCsi:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
          pending_ += static_cast<char>(byte);
          if (pending_.size() > kMaxSequence) {
            state_ = State::kText;
            FlushPending(out);
          }
          continue;
        }
        state_ = State::kText;
        if (std::string shown; byte == 'm' && ColourToShow(pending_.substr(2), shown)) {
          // Added to out directly, not through Put, so the recorded line holds no colour
          // sequences.
          out += shown;
          coloured_ = coloured_ || !shown.empty();
          pending_.clear();
          continue;
        }
        // Other forms, such as ESC[2K, would erase text already shown, so they are written out
        // visibly.
        if (byte == 'K' && (pending_ == "\x1b[" || pending_ == "\x1b[0")) {
          out += pending_ + 'K';
          pending_.clear();
          continue;
        }
        // The pending bytes come out as text and the byte that ended them follows below: ESC[2J
        // reads "^[[2J".
        FlushPending(out);
        break;
      case State::kText: break;
    }
    if (byte == '\n') {
      EndLine(out);
    } else if (byte == '\r') {
      state_ = State::kCarriageReturn;
      returns_ = 1;
    } else if (byte == 0x1B) {
      pending_.assign(1, '\x1b');
      state_ = State::kEscape;
    } else if (byte == '\t') {
      Put('\t', out);
    } else if (byte < 0x20 || byte == 0x7F) {
      PutVisible(byte, out);
    } else if (byte >= 0x80) {
      Text(byte, out);
    } else {
      Put(static_cast<char>(byte), out);
    }
  }
}

void OutputFilter::Finish(std::string& out) {
  FlushCharacter(out);
  // At most one of the character, the returns and the sequence can be waiting here, so their order
  // does not matter.
  if (state_ == State::kCarriageReturn)
    for (; returns_ > 0; --returns_) PutVisible('\r', out);
  FlushPending(out);
  state_ = State::kText;
  if (coloured_) out += "\x1b[0m";
  coloured_ = false;
  // A last line without a line feed counts too.
  if (line_.find_first_not_of(" \t") != std::string::npos) last_line_ = line_;
  line_.clear();
}

}  // namespace standin::terminal
