/*
 * Carries out a single request on the editor state. DescribeRequest first reads what the request
 * points at, then Run picks the method for the service, which changes the state, asks the face for
 * what a user would do and fills in the answer's registers and blocks. String input relies on that
 * order, because it works from the words the first step stored. Text for the program's own memory
 * goes through WriteToProgram, which keeps it inside an output window, while file names are handed
 * out at segments of the editor. Run gives false when the face has no reply to a prompt or key
 * wait, and the link then closes. Macro dispatches a second time, on command strings, to the
 * methods that close, save, mark, jump and select.
 */
#include "standin/service_runner.h"

#include <algorithm>
#include <cstring>

#include "standin/cp932.h"
#include "standin/disk_files.h"
#include "standin/key_list.h"
#include "standin/tag_place.h"

namespace standin {

namespace {

// A letter's position is its slot: '1' is slot 0, 'A' slot 9, 'W' slot 31. The order must match
// the table the state lines are labelled from.
const char kSlotLetters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVW";
// Lies outside the slot letters, which end at 'W', so it cannot also name a slot.
constexpr char kCurrentLetter = 'Z';
constexpr uint16_t kPresenceAnswer = 0x594D;  // 'Y' 'M'

std::string SlotText(int slot) { return "slot " + std::to_string(slot); }

// The cursor stays on a line of the file or on the end line just past it.
int ClampLine(int line, const OpenFile& file) { return std::clamp(line, 1, file.line_count() + 1); }

uint16_t Word16(const std::vector<uint8_t>& bytes, std::size_t at) {
  // Low byte first: 34h 12h gives 1234h. The caller must make sure that at + 1 is within the
  // bytes.
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::string ServiceRunner::Shown(const std::string& text) const { return "\"" + Cp932ForDisplay(text) + "\""; }

std::string ServiceRunner::TextAtEsDx() const {
  std::string text;
  hostlink::ReadProgramText(request_, request_.regs.es, request_.regs.dx, text);
  return text;
}

// The pointer leads into the file list, so do not use it after a file has been added or closed.
// TagJump, for one, looks its target up afresh by slot after AddFile.
OpenFile* ServiceRunner::Current() {
  return state_.current_file() ? &state_.files[static_cast<std::size_t>(state_.current)] : nullptr;
}

hostlink::Block& ServiceRunner::NewBlock(uint16_t segment, uint16_t offset) {
  std::vector<hostlink::Block>& spare = model_.spare_blocks_;
  if (spare.empty()) {
    answer_.blocks.push_back(hostlink::Block{segment, offset, {}});
  } else {
    answer_.blocks.push_back(std::move(spare.back()));
    spare.pop_back();
  }
  // A spare block still holds the address and bytes of an earlier answer, so all of it is set
  // again; clearing keeps the buffer for reuse. Finish with the reference before asking for
  // another block.
  hostlink::Block& block = answer_.blocks.back();
  block.segment = segment;
  block.offset = offset;
  block.bytes.clear();
  return block;
}

// The input request block of YMSVC_SGetS is read whatever is recorded: the
// service works from it. The texts of the others are only shown.
void ServiceRunner::DescribeRequest() {
  const RegisterBlock& regs = request_.regs;
  switch (entry_.service) {
    case Service::kMacro: case Service::kMsg: case Service::kYumo: case Service::kFOpen: {
      // Without recording the text is not read here at all; the service reads it again for itself.
      if (!Recording()) break;
      FarText text{"ES:DX", regs.es, regs.dx, {}, true};
      text.readable = hostlink::ReadProgramText(request_, regs.es, regs.dx, text.bytes);
      entry_.texts.push_back(text);
      break;
    }
    case Service::kSGetS: {
      std::vector<uint8_t> block;
      // The block is seven 16-bit words. If it cannot be read, input_request stays empty, and
      // StringInput takes that as a missing block.
      if (!hostlink::ReadProgramBytes(request_, regs.es, regs.dx, 14, block)) break;
      for (std::size_t at = 0; at < 14; at += 2) entry_.input_request.push_back(Word16(block, at));
      // Words 0 and 1 are the prompt's offset and segment, in that order. This is done with
      // recording off too, since StringInput takes the prompt from the first entry of texts.
      FarText prompt{"prompt", entry_.input_request[1], entry_.input_request[0], {}, true};
      prompt.readable = hostlink::ReadProgramText(request_, prompt.segment, prompt.offset, prompt.bytes);
      entry_.texts.push_back(prompt);
      if (const hostlink::Window* window =
              hostlink::FindWindow(request_, entry_.input_request[3], entry_.input_request[2]))
        entry_.window_length = window->length;
      break;
    }
    case Service::kWord: case Service::kGetLine:
      if (!Recording()) break;
      if (const hostlink::Window* window = hostlink::FindWindow(request_, regs.es, regs.dx))
        entry_.window_length = window->length;
      break;
    default:
      break;
  }
}

bool ServiceRunner::Run() {
  switch (entry_.service) {
    case Service::kPresence: Presence(); return true;
    case Service::kFInfo: FileInfo(); return true;
    case Service::kScreen: Screen(); return true;
    case Service::kPause: Pause(); return true;
    case Service::kMark: Mark(); return true;
    case Service::kSGetS: return StringInput();
    case Service::kMacro: Macro(); return true;
    case Service::kWord: Word(); return true;
    case Service::kMsg: Message(); return true;
    case Service::kYumo: return WaitKey();
    case Service::kJump: Jump(); return true;
    case Service::kFn16h: Fn16h(); return true;
    case Service::kGetLine: GetLine(); return true;
    case Service::kFOpen: FileOpen(); return true;
    case Service::kUnknown: Note("no such service: answered with the request's registers"); return true;
  }
  // Each enumerator has a case that returns, so only a value outside the enum gets here.
  return true;
}

// ---- the services

void ServiceRunner::Presence() {
  answer_.regs.ax = kPresenceAnswer;
  answer_.regs.bx = MakeWord(kVersionMinor, kVersionMajor);
}

void ServiceRunner::HandOutName(int slot) {
  // Static because name below is a reference and needs an object that outlives the choice.
  static const std::string kNoName;
  const std::string& name = slot >= 0 ? state_.files[static_cast<std::size_t>(slot)].name : kNoName;
  // One byte of the room is kept for the NUL, so at most 1023 bytes of a name go out.
  std::size_t length = Cp932CutLength(name, kNameRoom - 1);
  // Slot 3 gives 2000h + 3 * 40h = 20C0h. A step of 40h paragraphs is 1024 bytes, the same as
  // kNameRoom; change one without the other and neighbouring names can overlap.
  uint16_t segment = slot >= 0 ? static_cast<uint16_t>(kNameSegment + slot * kNameSegmentStep) : kEmptyTextSegment;
  hostlink::Block& block = NewBlock(segment, 0);
  block.bytes.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
  block.bytes.push_back(0);
  answer_.regs.es = segment;
  answer_.regs.bx = 0;
  if (Recording()) entry_.answer_texts.push_back(FarText{"name", segment, 0, name.substr(0, length), true});
}

void ServiceRunner::FileInfo() {
  char letter = static_cast<char>(LowByte(request_.regs.dx));
  int count = static_cast<int>(state_.files.size());
  // Stays -1 for an unknown letter, for a slot with no file and for 'Z' with no current file; all
  // three are answered with an empty name.
  int slot = -1;
  if (letter == kCurrentLetter) {
    slot = state_.current_file() ? state_.current : -1;
  } else if (const char* place = letter ? std::strchr(kSlotLetters, letter) : nullptr) {
    // A zero letter is kept out of the search because strchr also finds the terminating NUL, which
    // would give slot 32.
    slot = static_cast<int>(place - kSlotLetters);
    if (slot >= count) slot = -1;
  }
  HandOutName(slot);
  bool changed = slot >= 0 && state_.files[static_cast<std::size_t>(slot)].changed;
  // Carries the changed flag and the slot number, with FFh in place of the slot when there is no
  // file.
  answer_.regs.cx = MakeWord(changed ? 1 : 0, slot >= 0 ? static_cast<uint8_t>(slot) : 0xFF);
  // The number of open files goes out whether or not the letter found one.
  answer_.regs.dx = static_cast<uint16_t>(count);
  if (slot < 0) Note("no file there: empty name");
}

void ServiceRunner::Screen() {
  uint8_t function = HighByte(request_.regs.bx);
  if (function == 4) {
    model_.face_.HandOverScreen();
  } else if (function == 1) {
    // A redraw drops a notice from the message line; a failure stays.
    if (state_.message_kind != 0) state_.message_line.clear();
    model_.face_.RestoreScreen(state_);
  } else {
    Note("no such screen function: nothing done");
  }
}

// How long to wait is left to the face; the scripted one returns at once.
void ServiceRunner::Pause() { model_.face_.Pause(request_.regs.dx); }

void ServiceRunner::Mark() {
  OpenFile* file = Current();
  if (!file) return Note("no current file: nothing marked");
  int first = request_.regs.dx, count = request_.regs.cx, marked = 0;
  for (int line = first; line < first + count; ++line) {
    // Lines outside the file are skipped one by one and the rest still marked: DX = 9 and CX = 3
    // in a file of 10 lines marks 9 and 10, and marked ends at 2, short of 3, which brings the
    // note below.
    if (line < 1 || line > file->line_count()) continue;
    // Lines come in order nearly always: the hint makes that insertion cheap.
    file->marks.insert(file->marks.end(), line);
    ++marked;
  }
  if (marked < count)
    Note("line " + std::to_string(first) + " is outside " + Shown(file->name) + " (" +
         std::to_string(file->line_count()) + " lines): not marked");
}

bool ServiceRunner::StringInput() {
  const std::vector<uint16_t>& block = entry_.input_request;
  if (block.empty()) {
    Note("no request block at ES:DX: answered as cancelled");
    answer_.regs.dx = 0xFFFF;
    return true;
  }
  PromptQuery query{entry_.texts.front().bytes, block[4], block[5], block[6]};
  std::optional<PromptReply> reply = model_.face_.Prompt(state_, query);
  // No reply and a cancel are different things: no reply ends the link, while a cancel is a normal
  // answer of FFFFh in DX.
  if (!reply) {
    Note("nothing to type at the prompt: link closed");
    return false;
  }
  if (reply->cancelled) {
    answer_.regs.dx = 0xFFFF;
    return true;
  }
  // Words 3 and 2 of the block are the destination's segment and offset. A capacity of 0 makes the
  // write fail, so it too is answered as cancelled.
  bool cut = false;
  if (!WriteToProgram(block[3], block[2], query.capacity, reply->text, "typed", &cut)) {
    Note("the destination is no output window: answered as cancelled");
    answer_.regs.dx = 0xFFFF;
    return true;
  }
  // 0: taken as typed; 1: taken, but cut to the destination's capacity.
  answer_.regs.dx = cut ? 1 : 0;
  return true;
}

// Writes text at segment:offset as a new answer block, room counting the NUL. Gives false, with no
// block added and cut left alone, when no window is found or there is no room.
bool ServiceRunner::WriteToProgram(uint16_t segment, uint16_t offset, uint16_t room, const std::string& text,
                                   const char* what, bool* cut) {
  const hostlink::Window* window = hostlink::FindWindow(request_, segment, offset);
  if (!window) return false;
  // The program's stated capacity and the window's real length both bind: capacity 80 in a window
  // of 64 leaves 64.
  room = std::min(room, window->length);
  if (room == 0) return false;
  // Taken only after both refusals above, so a forced unterminated write is not used up by a
  // request that writes nothing.
  bool unterminated = !model_.unterminated_.empty() && model_.TakeUnterminated(entry_.service);
  // With room for 8 bytes a normal write takes at most 7 of text plus the NUL; an unterminated one
  // may take all 8.
  std::size_t length = Cp932CutLength(text, unterminated ? room : room - 1u);
  if (cut) *cut = length < text.size();
  hostlink::Block& block = NewBlock(segment, offset);
  block.bytes.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  if (unterminated)
    Note("wrote " + std::to_string(length) + " of " + std::to_string(room) + " bytes and no NUL");
  else
    block.bytes.push_back(0);
  if (Recording()) entry_.answer_texts.push_back(FarText{what, segment, offset, text.substr(0, length), true});
  return true;
}

void ServiceRunner::Word() {
  // A room of FFFFh leaves the window as the real limit. With no word at the cursor the text is
  // empty, and normally a lone NUL is written.
  std::string word = model_.face_.WordAtCursor(state_);
  if (!WriteToProgram(request_.regs.es, request_.regs.dx, 0xFFFF, word, "word"))
    Note("ES:DX is no output window: nothing written");
}

void ServiceRunner::Message() {
  // Read straight into the message line, into the memory the last message
  // left there: a marking pass shows one per hit.
  std::string& text = state_.message_line;
  text.clear();
  hostlink::ReadProgramText(request_, request_.regs.es, request_.regs.dx, text);
  uint16_t kind = request_.regs.cx;
  // Kept for Screen: on a redraw, a message of kind 0 stays on the message line and other kinds
  // are cleared.
  state_.message_kind = kind;
  if (model_.keep_messages_) state_.messages.Add(text, kind);
  model_.face_.ShowMessage(state_, text, kind);
}

bool ServiceRunner::WaitKey() {
  std::vector<std::string> codes = SplitKeyList(TextAtEsDx());
  if (codes.empty()) {
    Note("no key to wait for: answered 0");
    // Free to mean that no key was waited for, because real keys are numbered from 1.
    answer_.regs.bx = 0;
    return true;
  }
  std::optional<int> pressed = model_.face_.WaitKey(state_, codes);
  if (!pressed) {
    Note("no key to press: link closed");
    return false;
  }
  // The face gives an index from 0 into codes and the program gets a place from 1: the third key
  // of the list has index 2 and answers BX = 3.
  answer_.regs.bx = static_cast<uint16_t>(*pressed + 1);
  Note("key " + KeyName(codes[static_cast<std::size_t>(*pressed)]));
  return true;
}

void ServiceRunner::Jump() {
  OpenFile* file = Current();
  if (!file) return Note("no current file: no jump");
  int wanted = static_cast<int16_t>(request_.regs.dx);
  file->cursor = ClampLine(wanted, *file);
  if (file->cursor != wanted) Note("cursor on line " + std::to_string(file->cursor));
}

void ServiceRunner::Fn16h() {
  model_.face_.Bell(request_.regs.cx);
  // Both are set because the answer began as the request's registers; otherwise the program would
  // get its own BX and DX back.
  answer_.regs.bx = 0;
  answer_.regs.dx = 0;
}

void ServiceRunner::GetLine() {
  OpenFile* file = Current();
  std::string text;
  if (file) {
    int line = file->cursor + static_cast<int16_t>(request_.regs.cx);
    // Lines count from 1 and the vector from 0. Outside the file, or with no current file, text
    // stays empty and the program gets an empty line, not an error.
    if (line >= 1 && line <= file->line_count()) text = file->lines[static_cast<std::size_t>(line - 1)];
  }
  if (!WriteToProgram(request_.regs.es, request_.regs.dx, 0xFFFF, text, "line"))
    Note("ES:DX is no output window: nothing written");
}

void ServiceRunner::FileOpen() {
  std::string name = TextAtEsDx();
  uint8_t mode = LowByte(request_.regs.cx);
  // The values given in BX: 0 newly opened, 1 already open, 2 no free slot, and -1, sent as FFFFh,
  // for no name or no such file.
  auto answer = [&](int16_t value) { answer_.regs.bx = static_cast<uint16_t>(value); };
  if (name.empty()) {
    Note("no file name");
    return answer(-1);
  }
  // A file already open is read again only when mode 2 asks for it.
  OpenFile loaded;
  int slot = model_.FindOpen(name);
  bool found = (slot < 0 || mode == 2) && model_.LoadFile(name, loaded);
  if (slot >= 0) {
    state_.current = slot;
    // If reading again fails, the slot keeps its old lines, still becomes current and still
    // answers 1.
    bool again = mode == 2 && found;
    if (again) {
      OpenFile& file = state_.files[static_cast<std::size_t>(slot)];
      // The slot keeps the name it was first opened under, even if this request spelled it
      // differently. The move then replaces the rest, so marks, cursor and changed flag start
      // afresh.
      loaded.name = file.name;
      file = std::move(loaded);
    }
    if (Recording())
      Note("already open in " + SlotText(slot) + (again ? ": read again, made current" : ": made current"));
    return answer(1);
  }
  // Comes before the slot test: a missing file answers -1 even when the list is full.
  if (!found) {
    Note("no such file");
    return answer(-1);
  }
  slot = model_.AddFile(std::move(loaded));
  if (slot < 0) {
    Note("no free slot");
    return answer(2);
  }
  Note("opened in " + SlotText(slot));
  answer(0);
}

// ---- command strings

void ServiceRunner::Macro() {
  std::string text = TextAtEsDx();
  if (text == "$M04F") return CloseCurrent();
  if (text == "$M06F") return SaveChanged();
  if (text == "$M11J") return PrepareForMarking();
  if (text == "$M15J") return TagJump();
  // The form is $M16F!, one slot letter and a full stop, 8 characters in all: $M16F!3. selects
  // slot 2.
  if (text.size() == 8 && text.compare(0, 6, "$M16F!") == 0 && text[7] == '.') return SelectByLetter(text[6]);
  Note("unknown command: nothing done");
}

void ServiceRunner::CloseCurrent() {
  if (!Current()) return Note("no current file: nothing closed");
  int slot = state_.current;
  // Noted before the erase, while the name is still there. Changed lines are not saved first.
  Note("closed " + Shown(state_.files[static_cast<std::size_t>(slot)].name) + " in " + SlotText(slot));
  state_.files.erase(state_.files.begin() + slot);
  // The file that moves into the closed slot becomes current, or the last.
  int count = static_cast<int>(state_.files.size());
  // With slots 0 to 2 open, closing 1 makes the old slot 2 current as slot 1; closing 2 gives
  // min(2, 1), so slot 1 again.
  state_.current = count == 0 ? -1 : std::min(slot, count - 1);
}

void ServiceRunner::SaveChanged() {
  std::vector<std::string> saved, failed;
  for (OpenFile& file : state_.files) {
    if (!file.changed) continue;
    // A file with no disk path lives in memory only: nothing is written, but it still counts as
    // saved and loses its changed flag.
    if (!file.disk_path.empty() && !WriteLines(file.disk_path, file.lines, file.crlf)) {
      Note("could not write " + Shown(file.name));
      failed.push_back(file.shown_name());
      // The changed flag stays set, so the next save tries this file again.
      continue;
    }
    file.changed = false;
    Note("saved " + Shown(file.name));
    saved.push_back(file.shown_name());
  }
  if (saved.empty()) Note("nothing to save");
  if (!saved.empty() || !failed.empty()) model_.face_.FilesSaved(saved, failed);
}

// The program sends it after every open of a file it is about to mark in,
// also a second time for the same file within one pass, so it must keep
// the marks made so far: it only shows the mark margin.
void ServiceRunner::PrepareForMarking() {
  OpenFile* file = Current();
  if (!file) return Note("no current file: nothing prepared");
  file->prepared = true;
}

void ServiceRunner::TagJump() {
  OpenFile* file = Current();
  if (!file) return Note("no current file: no tag jump");
  int line = file->cursor;
  // The face is told before the line is examined, so it also hears of jumps that lead nowhere.
  model_.face_.TagJumpFrom(state_, state_.current, line);
  // The cursor may stand on the end line, which has no text, so the line number is tested before
  // the lines are indexed.
  TagPlace place;
  if (line > file->line_count() || !ParseTagPlace(file->lines[static_cast<std::size_t>(line - 1)], place))
    return Note("the cursor line names no place: no tag jump");
  // A file already open is used as it stands, with its edits and marks; only one that is not open
  // is loaded.
  int slot = model_.FindOpen(place.name);
  if (slot < 0) {
    OpenFile loaded;
    if (!model_.LoadFile(place.name, loaded)) return Note("no file " + Shown(place.name) + ": no tag jump");
    slot = model_.AddFile(std::move(loaded));
    if (slot < 0) return Note("no free slot for " + Shown(place.name) + ": no tag jump");
    Note("opened " + Shown(place.name) + " in " + SlotText(slot));
  }
  state_.current = slot;
  OpenFile& target = state_.files[static_cast<std::size_t>(slot)];
  // A line number beyond the target's end lands on its end line: 200 in a file of 50 lines becomes
  // 51.
  target.cursor = ClampLine(place.line, target);
  Note("jumped to " + SlotText(slot) + " line " + std::to_string(target.cursor));

}

void ServiceRunner::SelectByLetter(char letter) {
  const char* place = letter ? std::strchr(kSlotLetters, letter) : nullptr;
  int slot = place ? static_cast<int>(place - kSlotLetters) : -1;
  // Unlike Model::SetCurrent, a letter without an open file leaves the current file as it was.
  if (slot < 0 || slot >= static_cast<int>(state_.files.size())) return Note("no file in that slot: nothing selected");
  state_.current = slot;
}

}  // namespace standin
