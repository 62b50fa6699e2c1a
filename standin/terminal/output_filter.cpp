#include "standin/terminal/output_filter.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace standin::terminal {

namespace {

constexpr std::size_t kMaxSequence = 32;  // longer: no colour of ours

enum class Colour { kKept, kDropped, kOther };

// What an SGR parameter does to how text looks.
Colour ColourOf(long number) {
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

TextEncoding EncodingOfCodeset(const char* codeset) {
  if (!codeset) return TextEncoding::kSingleByte;
  for (const char* name : {"UTF-8", "UTF8"})
    if (strcasecmp(codeset, name) == 0) return TextEncoding::kUtf8;
  for (const char* name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"})
    if (strcasecmp(codeset, name) == 0) return TextEncoding::kCp932;
  return TextEncoding::kSingleByte;
}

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
    Colour colour = part.empty() ? Colour::kKept : ColourOf(std::strtol(part.c_str(), nullptr, 10));
    if (colour == Colour::kOther) return false;
    if (colour == Colour::kKept) {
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

int OutputFilter::Expected(unsigned char lead, unsigned char& low, unsigned char& high) const {
  low = 0x80;
  high = 0xBF;
  if (encoding_ == TextEncoding::kCp932) {
    low = 0x40;  // to FCh, 7Fh aside (see Text)
    high = 0xFC;
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 1 : 0;
  }
  if (encoding_ != TextEncoding::kUtf8) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead == 0xE0) low = 0xA0;  // shorter forms of smaller characters are no characters
  if (lead == 0xED) high = 0x9F;  // nor are surrogates
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

void OutputFilter::Text(unsigned char byte, std::string& out) {
  unsigned char low = 0, high = 0;
  int left = Expected(byte, low, high);
  if (left == 0) return PutHigh(byte, out);
  character_.assign(1, static_cast<char>(byte));
  character_left_ = left;
  next_low_ = low;
  next_high_ = high;
}

void OutputFilter::Feed(const char* bytes, std::size_t length, std::string& out) {
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (character_left_ > 0) {
      bool fits = byte >= next_low_ && byte <= next_high_ && byte != 0x7F;
      if (fits) {
        character_ += static_cast<char>(byte);
        next_low_ = 0x80;
        next_high_ = 0xBF;
        if (--character_left_ > 0) continue;
        // U+0080 to U+009F are the C1 controls themselves.
        if (encoding_ == TextEncoding::kUtf8 && character_.size() == 2 && character_[0] == '\xC2' && IsC1(byte)) {
          PutHigh(byte, out);
          character_.clear();
        } else {
          for (char c : character_) Put(c, out);
          character_.clear();
        }
        continue;
      }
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
          out += shown;
          coloured_ = coloured_ || !shown.empty();
          pending_.clear();
          continue;
        }
        if (byte == 'K' && (pending_ == "\x1b[" || pending_ == "\x1b[0")) {
          out += pending_ + 'K';
          pending_.clear();
          continue;
        }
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
  if (state_ == State::kCarriageReturn)
    for (; returns_ > 0; --returns_) PutVisible('\r', out);
  FlushPending(out);
  state_ = State::kText;
  if (coloured_) out += "\x1b[0m";
  coloured_ = false;
  if (line_.find_first_not_of(" \t") != std::string::npos) last_line_ = line_;
  line_.clear();
}

}  // namespace standin::terminal
