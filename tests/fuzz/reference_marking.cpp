#include "reference_marking.h"

#include "reference_reading.h"

namespace reference {

namespace {

// The result file in text mode, a piece at a time: at most 1023 bytes,
// through the first LF. A CR that is the last byte read looks ahead for its
// LF, so it finds the end of the file when nothing follows it.
class Pieces {
 public:
  explicit Pieces(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text_ += bytes[i];
  }
  std::string Next() {
    std::string piece;
    while (piece.size() < 1023) {
      if (at_ >= text_.size()) {
        atEnd_ = true;
        break;
      }
      piece += text_[at_++];
      if (piece.back() == '\n') break;
    }
    if (!piece.empty() && piece.back() == '\r' && at_ >= text_.size()) atEnd_ = true;
    return piece;
  }
  bool AtEnd() const { return atEnd_; }

 private:
  std::string text_;
  size_t at_ = 0;
  bool atEnd_ = false;
};

bool Boundary(char c) { return c == '\\' || c == '/' || c == ':'; }

struct Pass {
  const MarkOptions& options;
  EditorFiles& files;
  MarkOutcome outcome;
  int currentSlot;
  int selectedSlot;
  bool prepared = false;
  int openCount;

  void Event(const std::string& what) { outcome.events.push_back(what); }
  void Prepare() { Event("prepare " + files.CurrentName()); }
  void Select(int slot) {
    files.Select(static_cast<size_t>(slot));
    selectedSlot = slot;
  }
  int Find(const std::string& name) {
    openCount = static_cast<int>(files.names.size());
    return FindSlot(files, name);
  }
  // The file that the editor made current is the hit's file, when a slot
  // letter names it.
  int FindCurrent() {
    openCount = static_cast<int>(files.names.size());
    return CurrentSlot(files);
  }

  // A hit: false when the pass ends here, with outcome.result set.
  bool Hit(const std::string& parsedName, uint16_t line) {
    const std::string name = UpperCase(parsedName);
    if (openCount > 32) return End(20);
    int slot = options.keepCurrent ? Find(name) : -1;
    if (options.keepCurrent && slot != -1 && slot == currentSlot) {
      if (selectedSlot != currentSlot) Select(currentSlot);
      if (options.prepareFiles && !prepared) {
        Prepare();
        prepared = true;
      }
    } else {
      EditorFiles::Open open = files.OpenRequest(name);
      bool opened = open == EditorFiles::Open::kOpened || open == EditorFiles::Open::kAlreadyOpen;
      if (opened && options.prepareFiles) Prepare();
      // Only an editor that names no current file at all leaves the file
      // to be found by its name.
      slot = opened ? FindCurrent() : kNoCurrentFile;
      if (slot == kNoCurrentFile) slot = Find(name);
      if (slot == -1) return End(19);
      if (open == EditorFiles::Open::kFault) return End(0);
      Select(slot);
    }
    Event("mark " + files.CurrentName() + " " + std::to_string(line));
    return true;
  }
  bool End(uint16_t result) {
    outcome.result = result;
    return false;
  }
};

}  // namespace

// "./NAME" (or ".\\NAME") is NAME in the current directory, on either side.
std::string Compared(const std::string& name) {
  const bool here = name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\');
  return UpperCase(here ? name.substr(2) : name);
}

int CurrentSlot(const EditorFiles& files) {
  if (files.current < 0) return kNoCurrentFile;
  return files.current < 32 ? files.current : -1;
}

int FindSlot(const EditorFiles& files, const std::string& name) {
  if (name.size() > 63) return -1;
  const std::string wanted = Compared(name);
  if (wanted.empty()) return -1;
  int nearest = -1;
  size_t nearestFront = SIZE_MAX;
  for (size_t i = 0; i < files.names.size() && i < 32; ++i) {
    const std::string slot = Compared(files.names[i]);
    if (slot.size() < wanted.size() || slot.compare(slot.size() - wanted.size(), wanted.size(), wanted) != 0)
      continue;
    const size_t front = slot.size() - wanted.size();
    if (front == 0) return static_cast<int>(i);
    if (Boundary(slot[front - 1]) && !SecondByteAt(slot, front - 1) && front < nearestFront) {
      nearest = static_cast<int>(i);
      nearestFront = front;
    }
  }
  return nearest;
}

MarkOutcome ExpectedMarks(const std::string& content, bool exists, const MarkOptions& options,
                          EditorFiles files) {
  Pass pass{options, files, {}, CurrentSlot(files), -1, false, static_cast<int>(files.names.size())};
  pass.selectedSlot = pass.currentSlot;
  pass.outcome.result = 0;
  if (!exists) {
    pass.outcome.result = 18;
    return pass.outcome;
  }
  Pieces pieces(content);
  for (std::string piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
    const Parse parse = ParseLine(piece.substr(0, piece.find('\0')), options.mode, options.colonForm);
    // The rest of a line too long for one piece is passed over.
    for (bool whole = piece.back() == '\n'; !whole && !pieces.AtEnd();) {
      const std::string rest = pieces.Next();
      whole = rest.empty() || rest.back() == '\n';
    }
    if (parse.result == 0 && !pass.Hit(parse.name, parse.lineNumber)) return pass.outcome;
    if (pieces.AtEnd()) break;
  }
  return pass.outcome;
}

}  // namespace reference
