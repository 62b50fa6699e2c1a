/*
 * Works through the stream byte by byte as a state machine and appends the form to be shown to
 * out. An escape sequence, a CR or a 0xC2 byte is held back until the bytes after it tell what it
 * is; since this state lives in the object, a sequence split between two calls of Feed is treated
 * like an unbroken one. Finish belongs after the last Feed: it releases what is still held and
 * ends the colours. Along the way Put gathers the current line, from which last_line() is taken.
 */
#include "standin/terminal/output_filter.h"

#include <cstdlib>

namespace standin::terminal {

namespace {

constexpr std::size_t kMaxSequence = 32;  // longer: no colour of ours

bool PlainColourNumber(long number) {
  return number == 0 || number == 1 || number == 2 || number == 3 || number == 4 || number == 7 ||
         (number >= 22 && number <= 24) || number == 27 || (number >= 30 && number <= 37) || number == 39 ||
         (number >= 40 && number <= 47) || number == 49 || (number >= 90 && number <= 97) ||
         (number >= 100 && number <= 107);
}

}  // namespace

// An empty parameter passes, as terminals read it as 0, so "" and "1;;31" are plain. "38;5;196"
// fails at the 38. The limit of three characters keeps strtol far from overflow.
bool PlainColourParameters(const std::string& parameters) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = parameters.find(';', start);
    std::string part = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.size() > 3) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    if (!part.empty() && !PlainColourNumber(std::strtol(part.c_str(), nullptr, 10))) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

void OutputFilter::Put(char byte, std::string& out) {
  out += byte;
  if (line_.size() < kMaxLastLine) line_ += byte;
}

void OutputFilter::PutVisible(unsigned char byte, std::string& out) {
  Put('^', out);
  // Adding 0x40 turns a control byte into its letter: CR, 0x0D, becomes 'M' and ESC, 0x1B, becomes
  // '['. DEL would leave ASCII that way and is shown as ^? instead.
  Put(byte == 0x7F ? '?' : static_cast<char>(byte + 0x40), out);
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

void OutputFilter::Feed(const char* bytes, std::size_t length, std::string& out) {
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char byte = static_cast<unsigned char>(bytes[at]);
    // In these cases continue means that the byte is used up, while break sends it on to the plain
    // handling below. The state is kText again by then, so a byte that breaks off one sequence can
    // begin another.
    switch (state_) {
      case State::kCarriageReturn:
        if (byte == '\r') {
          ++returns_;
          continue;
        }
        state_ = State::kText;
        if (byte == '\n') {
          // CRs directly before an LF are dropped together, so CR CR LF is a single line end.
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
          // Limits what a stream of endless digits can make the filter hold; the rest of the
          // sequence then follows as ordinary text.
          if (pending_.size() > kMaxSequence) {
            state_ = State::kText;
            FlushPending(out);
          }
          continue;
        }
        state_ = State::kText;
        if (byte == 'm' && PlainColourParameters(pending_.substr(2))) {
          // Goes to out directly and not through Put, which keeps colours out of the remembered
          // line.
          out += pending_ + 'm';
          pending_.clear();
          coloured_ = true;
          continue;
        }
        if (byte == 'K' && (pending_ == "\x1b[" || pending_ == "\x1b[0")) {
          out += pending_ + 'K';
          pending_.clear();
          continue;
        }
        FlushPending(out);
        break;
      case State::kC2:
        state_ = State::kText;
        // C2 9B is shown as <9B>. With C2 A9 the held 0xC2 is put out first and 0xA9 follows it
        // unchanged.
        if (byte >= 0x80 && byte <= 0x9F) {
          static const char kHex[] = "0123456789ABCDEF";
          for (char c : {'<', kHex[byte >> 4], kHex[byte & 15], '>'}) Put(c, out);
          continue;
        }
        Put('\xC2', out);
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
    } else if (byte == 0xC2) {
      state_ = State::kC2;
    } else if (byte == '\t') {
      Put('\t', out);
    } else if (byte < 0x20 || byte == 0x7F) {
      PutVisible(byte, out);
    } else {
      Put(static_cast<char>(byte), out);
    }
  }
}

void OutputFilter::Finish(std::string& out) {
  if (state_ == State::kCarriageReturn)
    for (; returns_ > 0; --returns_) PutVisible('\r', out);
  if (state_ == State::kC2) Put('\xC2', out);
  FlushPending(out);
  state_ = State::kText;
  if (coloured_) out += "\x1b[0m";
  coloured_ = false;
  // The stream may end without a line end, so the unfinished line is considered here as EndLine
  // would do.
  if (line_.find_first_not_of(" \t") != std::string::npos) last_line_ = line_;
  line_.clear();
}

}  // namespace standin::terminal
