/*
 * Answers a program's requests as an editor whose behaviour is drawn from fuzz input, and traps
 * when a request breaks the form expected of it. Serve takes one style byte per request, then
 * hands over to a handler that draws what else it needs, so the order of reads fixes what an input
 * means. Open slots, the current one and the cursor line carry over from request to request.
 * Replies go out as changed registers and as blocks of memory added to the answer.
 */
#include "input_driven_editor.h"

#include <stdint.h>
#include <string.h>

#include <fstream>

namespace {

// A trap ends the process at once, so a broken rule shows up as a crash of the fuzz target; unlike
// assert, it stays in builds with NDEBUG.
void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// A letter's place here is its slot index: '1' is 0, 'A' is 9 and 'W' is 31.
constexpr char kSlotLetters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVW";
constexpr uint16_t kEditorSegment = 0x1000;  // the editor's own memory
constexpr size_t kMostSlots = 40;            // past the 32 the program can name

uint8_t Group(const hostlink::Request& request) { return request.regs.bx & 0xFF; }
uint8_t Function(const hostlink::Request& request) { return request.regs.bx >> 8; }

// The text at ES:DX, which the program must hand over with its NUL.
std::string TextAtEsDx(const hostlink::Request& request) {
  std::string text;
  Require(hostlink::ReadProgramText(request, request.regs.es, request.regs.dx, text));
  std::vector<uint8_t> withNul;
  // Reading one byte more than the text holds proves that the NUL was handed over too, and not
  // just the characters before it.
  Require(hostlink::ReadProgramBytes(request, request.regs.es, request.regs.dx, text.size() + 1,
                                     withNul));
  Require(withNul.back() == 0);
  return text;
}

bool IsKnownCommand(const std::string& text) {
  if (text == "$M04F" || text == "$M06F" || text == "$M11J" || text == "$M15J") return true;
  // strchr also finds the string's own terminator, so a NUL in the letter's place has to be ruled
  // out separately.
  return text.size() == 8 && text.compare(0, 6, "$M16F!") == 0 &&
         strchr(kSlotLetters, text[6]) != nullptr && text[6] != '\0' && text[7] == '.';
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A file that cannot be opened gives no lines. Binary mode leaves CR in place on every host, and
// one CR before the LF is dropped here.
std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool InputDrivenEditor::Serve(const hostlink::Request& request, hostlink::Answer& answer) {
  Require(request.regs.ax == 0x20CA);
  // Starting from the request's registers lets a handler set just those it answers in; the rest go
  // back as they came.
  answer.regs = request.regs;
  const uint8_t style = input_.Byte();
  // False ends the exchange, either because the input ran out or because it asked for that with
  // FFh. Running out later, inside a handler, still gives an answer built from zeros.
  if (input_.Exhausted() || style == 0xFF) return false;
  // E0h to FEh make the register answers arbitrary; from F0h on a stray block is added as well.
  odd_ = style >= 0xE0;

  const uint8_t group = Group(request), function = Function(request);
  if (group != 1 && group != 3 && group != 4) {
    Presence(answer);
  } else if (group == 1 && function == 3) {
    FileInfo(request, answer);
  } else if (group == 3) {
    Require(function == 1 || function == 4 || function == 6);
  } else {
    switch (function) {
      case 0x05: ++marks_; break;
      case 0x07: StringInput(request, answer); break;
      case 0x08: Command(TextAtEsDx(request)); break;
      case 0x09: FillWindow(request, request.regs.es, request.regs.dx, "word", answer); break;
      case 0x10: Require(TextAtEsDx(request).size() <= 79); break;
      case 0x12:
        TextAtEsDx(request);
        answer.regs.bx = odd_ ? input_.Word() : static_cast<uint16_t>(1 + input_.Pick(5));
        break;
      case 0x14: cursor_ = static_cast<int16_t>(request.regs.dx); break;
      case 0x16: answer.regs.bx = input_.Word(); answer.regs.dx = input_.Word(); break;
      case 0x1D: CursorLine(request, answer); break;
      case 0x20: FileOpen(request, answer); break;
      default: Require(false);
    }
  }
  // Now and then a block of editor memory that nothing points at, or one
  // that writes the transfer area where the input says (which the program
  // must refuse unless it lies inside a window).
  if (style >= 0xF0) {
    hostlink::Block stray;
    stray.segment = style & 1 ? 0x8000 : input_.Word();
    stray.offset = input_.Word();
    std::string bytes = input_.Text(40);
    // The sum is taken in 32 bits, as 16 would wrap: 20h bytes at FFF0h reach 10010h and are
    // dropped, while 10h bytes end exactly at the segment's end and go out.
    if (uint32_t{stray.offset} + bytes.size() <= 0x10000) {
      stray.bytes.assign(bytes.begin(), bytes.end());
      answer.blocks.push_back(std::move(stray));
    }
  }
  return true;
}

void InputDrivenEditor::Presence(hostlink::Answer& answer) {
  if (odd_) {
    answer.regs.ax = input_.Word();
    answer.regs.bx = input_.Word();
    return;
  }
  answer.regs.ax = 0x594D;  // "YM"
  answer.regs.bx = 0x1E01;  // 1.30
}

void InputDrivenEditor::FileInfo(const hostlink::Request& request, hostlink::Answer& answer) {
  Require((request.regs.dx >> 8) == 'I');
  const char letter = static_cast<char>(request.regs.dx & 0xFF);
  std::string name;
  int slot = -1;
  if (letter == 'Z') {
    // 'Z' asks for the current file and gets the number of open files in DX; a slot letter leaves
    // DX as it came.
    answer.regs.dx = odd_ ? input_.Word() : static_cast<uint16_t>(slots_.size());
    slot = current_;
  } else {
    const char* at = strchr(kSlotLetters, letter);
    Require(at != nullptr && letter != '\0');
    size_t index = static_cast<size_t>(at - kSlotLetters);
    // A letter past the open slots is a valid question: slot stays -1, and the answer is an empty
    // name with FFh in CL.
    if (index < slots_.size()) slot = static_cast<int>(index);
  }
  if (slot >= 0) name = slots_[static_cast<size_t>(slot)].name;
  // CL names the slot (FFh: none), CH its changed flag; now and then
  // anything at all.
  answer.regs.cx = odd_ ? input_.Word() : static_cast<uint16_t>(slot >= 0 ? slot : 0xFF);
  HandOutName(name, answer);
}

// ES:BX is set before the choice, so a block that is sent lies where the registers point. Case 3
// then moves BX and returns without a block. Only an odd answer spends an input byte on choosing.
void InputDrivenEditor::HandOutName(const std::string& name, hostlink::Answer& answer) {
  hostlink::Block block;
  block.segment = kEditorSegment;
  block.offset = 0x0100;
  answer.regs.es = block.segment;
  answer.regs.bx = block.offset;
  switch (odd_ ? input_.Pick(4) : 0) {
    case 0: block.bytes.assign(name.begin(), name.end()); block.bytes.push_back(0); break;
    case 1: block.bytes.assign(name.begin(), name.end()); break;  // runs to the block's end
    case 2: {                                                    // a long name of the input's
      // Each piece can have 255 bytes, the most that one count byte can ask for, so the name
      // reaches 510 bytes before its NUL.
      std::string text = input_.Text(255) + input_.Text(255);
      block.bytes.assign(text.begin(), text.end());
      block.bytes.push_back(0);
      break;
    }
    case 3: answer.regs.bx = input_.Word(); return;  // points where nothing is
  }
  answer.blocks.push_back(std::move(block));
}

void InputDrivenEditor::StringInput(const hostlink::Request& request, hostlink::Answer& answer) {
  std::vector<uint8_t> block;
  Require(hostlink::ReadProgramBytes(request, request.regs.es, request.regs.dx, 14, block));
  // Words are put together low byte first. The pairs at 0 and 4 are far pointers, offset before
  // segment, to the prompt and the destination.
  auto word = [&](size_t at) { return static_cast<uint16_t>(block[at] | block[at + 1] << 8); };
  const uint16_t offset = word(4), segment = word(6), capacity = word(8);
  Require(capacity <= 128 && word(10) == 72 && (word(12) == 4 || word(12) == 1));
  const hostlink::Window* window = hostlink::FindWindow(request, segment, offset);
  // The window has to match the stated capacity exactly: a longer one would let an answer overrun
  // the buffer, a shorter one would hide part of it.
  Require(window != nullptr && window->length == capacity);
  std::string prompt;
  Require(hostlink::ReadProgramText(request, word(2), word(0), prompt));

  static const char* const kTyped[] = {"foo", "", "*.c", "a b", "-e", "x'y", "$(id)"};
  // One choice more than the table has: 0 to 6 take a fixed text, 7 draws up to 200 bytes from the
  // input.
  const unsigned pick = input_.Pick(sizeof kTyped / sizeof kTyped[0] + 1);
  std::string typed = pick < sizeof kTyped / sizeof kTyped[0] ? kTyped[pick] : input_.Text(200);
  // The buffer is filled whatever DX says afterwards, so text may arrive along with an answer of 1
  // or -1.
  FillWindow(request, segment, offset, typed, answer);
  static const int16_t kAnswers[] = {0, 1, -1};
  answer.regs.dx = odd_ ? input_.Word() : static_cast<uint16_t>(kAnswers[input_.Pick(3)]);
}

void InputDrivenEditor::Command(const std::string& text) {
  Require(IsKnownCommand(text));
  if (text.compare(0, 6, "$M16F!") == 0) {
    size_t index = static_cast<size_t>(strchr(kSlotLetters, text[6]) - kSlotLetters);
    // Selecting an empty slot changes nothing.
    if (index < slots_.size()) current_ = static_cast<int>(index);
  } else if (text == "$M04F" && current_ >= 0) {
    // Closing moves the later slots down by one, so their letters change. Slot 0 becomes current
    // whichever was closed, or -1 when none is left.
    slots_.erase(slots_.begin() + current_);
    current_ = slots_.empty() ? -1 : 0;
  }
}

void InputDrivenEditor::FileOpen(const hostlink::Request& request, hostlink::Answer& answer) {
  const uint8_t mode = request.regs.cx & 0xFF;
  Require(mode == 0 || mode == 2);
  const std::string path = TextAtEsDx(request);
  // An odd answer puts any value in BX and opens nothing, so a BX of 0 here comes without a new
  // slot.
  if (odd_) {
    answer.regs.bx = input_.Word();
    return;
  }
  // 0 and 1 go on to a real open; 3 answers with FFFFh or 3 and leaves the slots alone.
  switch (input_.Pick(4)) {
    case 2: answer.regs.bx = 2; return;  // not opened
    case 3: answer.regs.bx = static_cast<uint16_t>(input_.Pick(2) ? -1 : 3); return;
  }
  for (size_t i = 0; i < slots_.size(); ++i)
    if (Upper(slots_[i].name) == Upper(path)) {
      current_ = static_cast<int>(i);
      answer.regs.bx = 1;
      return;
    }
  if (slots_.size() >= kMostSlots) {
    answer.regs.bx = 2;
    return;
  }
  // The lines are read once, at opening, so later changes to the file do not show. An unreadable
  // path still takes a slot, with no lines.
  slots_.push_back({path, LinesOf(path)});
  current_ = static_cast<int>(slots_.size() - 1);
  answer.regs.bx = 0;
}

void InputDrivenEditor::CursorLine(const hostlink::Request& request, hostlink::Answer& answer) {
  std::string line;
  if (current_ >= 0) {
    const std::vector<std::string>& lines = slots_[static_cast<size_t>(current_)].lines;
    // Lines count from 1. DX was taken as signed, so FFFFh is line -1; that, 0 and a line past the
    // end all give an empty text.
    if (cursor_ >= 1 && static_cast<size_t>(cursor_) <= lines.size())
      line = lines[static_cast<size_t>(cursor_ - 1)].substr(0, 2047);
  }
  const hostlink::Window* window = hostlink::FindWindow(request, request.regs.es, request.regs.dx);
  Require(window != nullptr && window->length == 2048);
  FillWindow(request, request.regs.es, request.regs.dx, line, answer);
}

// Every block built here stays inside the window found at segment:offset, whichever of the four
// ways is drawn; what varies is whether there is a NUL, how much is written and where.
void InputDrivenEditor::FillWindow(const hostlink::Request& request, uint16_t segment,
                                   uint16_t offset, const std::string& text,
                                   hostlink::Answer& answer) {
  const hostlink::Window* window = hostlink::FindWindow(request, segment, offset);
  Require(window != nullptr);
  const size_t length = window->length;
  hostlink::Block block;
  block.segment = segment;
  block.offset = offset;
  switch (input_.Pick(4)) {
    case 0: {  // a sound editor: the text cut to the window, with its NUL
      // A window of 16 takes 15 characters and the NUL; one of length 0 gets an empty block.
      std::string fitted = text.substr(0, length == 0 ? 0 : length - 1);
      block.bytes.assign(fitted.begin(), fitted.end());
      if (length > 0) block.bytes.push_back(0);
      break;
    }
    case 1: {  // the whole window, no NUL anywhere
      uint8_t fill = input_.Byte();
      // A fill of zero would be a NUL, so 'w' takes its place.
      block.bytes.assign(length, fill == 0 ? 'w' : fill);
      break;
    }
    case 2: {  // some bytes of the input's somewhere inside the window
      // An empty window has no place to write, and the remainder below would divide by zero.
      if (length == 0) return;
      size_t at = input_.Byte() % length;
      // The limit is what remains after at: with a length of 16 and at = 10, no more than 6 bytes
      // follow.
      std::string bytes = input_.Text(length - at < 255 ? length - at : 255);
      block.offset = static_cast<uint16_t>(offset + at);
      block.bytes.assign(bytes.begin(), bytes.end());
      break;
    }
    case 3: return;  // nothing written
  }
  answer.blocks.push_back(std::move(block));
}
