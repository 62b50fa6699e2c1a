// What a command writes, made safe to show on the person's terminal: it
// may not move the cursor, clear the screen, set the title or the
// clipboard, or draw a fake prompt over the editor's lines. Every control
// byte is shown as ^X (ESC as ^[, so an escape sequence appears as text),
// except line ends (LF, and CR before LF) and tabs. A lone CR would let a
// line overwrite the one it is on, so it shows as ^M too.
//
// A byte 80h to 9Fh is a C1 control to a terminal that obeys 8-bit
// controls (9Bh is CSI, 9Dh starts a title), so it shows as <9B> and the
// like, unless it is part of a character of the text's encoding: in
// UTF-8 a continuation byte of a well-formed character (U+0080 to U+009F,
// the C1 controls themselves, show as <80> to <9F> too), in code page 932
// a lead byte (81h to 9Fh) with its trail byte, or a trail byte. In a
// single-byte encoding every such byte is a control.
//
// Colour is kept where it helps to read a compiler's diagnostics and
// cannot hide text: of an SGR sequence (ESC [ ... m) bold, faint, italic,
// underline, their resets and the foreground colours other than black
// pass; background colours, inverse, hidden text and a black foreground
// (30, 90), with which text can take the colour of what is behind it, are
// left out of it (the sequence goes when nothing is left). ESC [ K, which
// colouring tools send after a colour, passes too. A sequence with any
// other parameter (blink, 256 and direct colours) shows as text, as does
// every other sequence. Finish() ends the colours a command left on.
//
// The stream may be fed in pieces of any size.
#pragma once

#include <cstddef>
#include <string>

#include "tools/text_encoding/text_encoding.h"

namespace standin::terminal {

using text_encoding::EncodingOfCodeset;
using text_encoding::TextEncoding;

class OutputFilter {
 public:
  explicit OutputFilter(TextEncoding encoding = TextEncoding::kUtf8) : encoding_(encoding) {}

  // The terminal's form of bytes, appended to out.
  void Feed(const char* bytes, std::size_t length, std::string& out);
  // What is held back (an unfinished sequence or character, a CR) shown
  // as text, and plain attributes again when a colour sequence was passed.
  void Finish(std::string& out);
  // The last line that held more than blanks, in its shown form without
  // colour sequences and line ends, its first kMaxLastLine bytes.
  const std::string& last_line() const { return last_line_; }

  static constexpr std::size_t kMaxLastLine = 200;

 private:
  void Put(char byte, std::string& out);     // shown as it is
  void PutVisible(unsigned char byte, std::string& out);
  void PutHigh(unsigned char byte, std::string& out);  // 80h-FFh outside a character
  void EndLine(std::string& out);
  void FlushPending(std::string& out);       // held sequence bytes, as text
  void FlushCharacter(std::string& out);     // an unfinished character
  // A byte of text: 80h and up start, continue or end a character.
  void Text(unsigned char byte, std::string& out);

  enum class State { kText, kEscape, kCsi, kCarriageReturn };
  TextEncoding encoding_;
  State state_ = State::kText;
  std::string pending_;  // an ESC sequence that may turn out to be colour
  std::size_t returns_ = 0;  // CRs held, waiting to see whether LF follows
  std::string character_;  // the bytes so far of a character of two or more
  int character_left_ = 0;  // its bytes still to come
  text_encoding::CharacterStart next_;  // where the next of them must fall
  bool coloured_ = false;
  std::string line_, last_line_;
};

// The SGR sequence that ESC [ parameters m is shown as: the parameters
// that cannot hide text, or nothing when none is left. False when a
// parameter is none of the colour ones above: the sequence shows as text.
bool ColourToShow(const std::string& parameters, std::string& shown);

}  // namespace standin::terminal
