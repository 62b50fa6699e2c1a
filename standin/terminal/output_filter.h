// What a command writes, made safe to show on the person's terminal: it
// may not move the cursor, clear the screen, set the title or the
// clipboard, or draw a fake prompt over the editor's lines. Every control
// byte is shown as ^X (ESC as ^[, so an escape sequence appears as text),
// except line ends (LF, and CR before LF) and tabs. A lone CR would let a
// line overwrite the one it is on, so it shows as ^M too.
//
// Plain colour is kept: SGR sequences (ESC [ ... m) whose parameters all
// set or reset bold, faint, italic, underline, inverse or one of the 16
// colours, and ESC [ K with which colouring tools fill the rest of a
// line. Those only change how text looks, never where it goes or what the
// terminal does, and a compiler's colours help to read its diagnostics.
// Anything else (blink, hidden text, 256 and direct colours, every other
// sequence) shows as text. Reset() ends the colours a command left on.
//
// UTF-8 encodings of C1 controls (U+0080 to U+009F) are shown as <9B> and
// the like: some terminals act on them as on ESC sequences. Other bytes
// pass as they are. The stream may be fed in pieces of any size.
#pragma once

#include <cstddef>
#include <string>

namespace standin::terminal {

class OutputFilter {
 public:
  // The terminal's form of bytes, appended to out.
  void Feed(const char* bytes, std::size_t length, std::string& out);
  // What is held back (an unfinished sequence, a CR) shown as text, and
  // plain attributes again when a colour sequence was passed.
  void Finish(std::string& out);
  // The last line that held more than blanks, in its shown form without
  // colour sequences and line ends, its first kMaxLastLine bytes.
  const std::string& last_line() const { return last_line_; }

  static constexpr std::size_t kMaxLastLine = 200;

 private:
  void Put(char byte, std::string& out);     // shown as it is
  void PutVisible(unsigned char byte, std::string& out);
  void EndLine(std::string& out);
  void FlushPending(std::string& out);       // held bytes, as text

  enum class State { kText, kEscape, kCsi, kCarriageReturn, kC2 };
  State state_ = State::kText;
  std::string pending_;  // an ESC sequence that may turn out to be colour
  std::size_t returns_ = 0;  // CRs held, waiting to see whether LF follows
  bool coloured_ = false;
  std::string line_, last_line_;
};

// Whether the parameters of an ESC [ ... m are all plain colour.
bool PlainColourParameters(const std::string& parameters);

}  // namespace standin::terminal
