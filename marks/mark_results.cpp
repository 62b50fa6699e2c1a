#include "marks/mark_results.h"

#include "common/fixed_texts.h"
#include "common/option_flags.h"
#include "host/open_files.h"
#include "host/services.h"
#include "host/utilities.h"
#include "marks/progress_text.h"
#include "platform/system.h"
#include "results/result_line.h"

namespace {

// One line as read: 1023 characters and the NUL, ending in LF when the
// whole line fitted.
char ResultLine[1024];

// The editor accepts no more open files than its 32 slot letters name.
constexpr int16_t kMaxOpenFiles = 32;

struct Pass {
  TextStream* stream;
  NameBuffer name;
  uint16_t lineNumber;
  int16_t currentSlot;   // current when the pass began
  int16_t selectedSlot;  // current now, as far as this pass has made it so
  int16_t openCount;     // as the most recent lookup reported it
  int16_t markCount;
  uint16_t prepared;     // "$M11J" sent for the current file already
};

uint16_t Finish(Pass& pass, uint16_t result) {
  CloseText(pass.stream);
  return result;
}

// Reads the next line's first piece and returns its length, 0 at the end of
// the file. A NUL byte in the line ends its text early, but the count of
// bytes read still tells such a line from the end of the file.
int ReadLine(Pass& pass) {
  pass.lineNumber = 0;
  pass.name[0] = '\0';
  ResultLine[0] = '\0';
  return ReadTextLine(ResultLine, sizeof ResultLine, pass.stream);
}

// The rest of a line longer than the buffer is no line of its own: a piece
// that happens to look like "NAME 12: text" was never a tool's report.
void SkipRestOfLine(Pass& pass, int length) {
  bool whole = length > 0 && ResultLine[length - 1] == '\n';
  while (!whole && !TextAtEnd(pass.stream)) {
    length = ReadTextLine(ResultLine, sizeof ResultLine, pass.stream);
    whole = length == 0 || ResultLine[length - 1] == '\n';
  }
}

void Select(Pass& pass, int16_t slot) {
  YMSVC_Macro(SelectSlot(static_cast<uint16_t>(slot)));
  pass.selectedSlot = slot;
}

// Both lookups leave the editor's open-file count in the pass. A count
// handed back in would ask for another lookup when the editor reports 90.
int16_t Find(Pass& pass, const char* name, int16_t how) {
  pass.openCount = how;
  return FindOpenFile(name, pass.openCount);
}

// The slot of the file that the editor made current.
int16_t FindCurrent(Pass& pass) { return Find(pass, "", kFindCurrent); }
int16_t FindByName(Pass& pass) { return Find(pass, pass.name, kFindByName); }

// With KeepCurrent, a hit in the file that was current when the pass began
// is marked there without an open. Returns false for any other hit.
bool MarkInCurrentFile(Pass& pass) {
  int16_t slot = FindByName(pass);
  if (slot == -1 || slot != pass.currentSlot) return false;
  // An earlier hit in another file left that file current.
  if (pass.selectedSlot != pass.currentSlot) Select(pass, pass.currentSlot);
  if (PrepareFiles == 1 && pass.prepared == 0) {
    YMSVC_Macro("$M11J");
    pass.prepared = 1;
  }
  return true;
}

// Makes the hit's file current. Returns false when the pass must end
// instead, with its result in stop.
bool MakeHitFileCurrent(Pass& pass, uint16_t& stop) {
  // Without KeepCurrent nothing is looked up before the open: the open's
  // own lookup below leaves the count, and the slot is found after it.
  if (KeepCurrent == 1 && MarkInCurrentFile(pass)) return true;
  uint16_t opened = OpenInHost(0, 2, pass.name);
  if (opened == kOpened && PrepareFiles == 1) YMSVC_Macro("$M11J");
  // An editor that opened the file, or found it open, made it current: that
  // is the hit's file, whichever other slot's name the hit's name would fit
  // as well (X/UTIL.C beside ./UTIL.C, LIB/UTIL.C beside /ABS/UTIL.C), and
  // a current file that no lettered slot holds (the 33rd) is no reason to
  // mark one of those instead. Only where the open failed, or the editor
  // names no current file at all, is the file looked for by its name.
  int16_t slot = opened == kOpened ? FindCurrent(pass) : kNoCurrentFile;
  if (slot == kNoCurrentFile) slot = FindByName(pass);
  if (slot == -1) {
    ShowMessage(kFailure, 0, "タグ中のファイル管理番号が見つかりません[%s]", pass.name);
    stop = kHitFileNotFound;
    return false;
  }
  if (opened == kOpenFault) {
    ShowMessage(kFailure, 0, "マークできませんでした[%s]:(%.5d)", pass.name,
                static_cast<int16_t>(pass.lineNumber));
    stop = kMarkDone;
    return false;
  }
  Select(pass, slot);
  return true;
}

void Mark(Pass& pass) {
  YMSVC_Mark(pass.lineNumber, 1);
  // The name is never cut here; the whole line is cut at 79 bytes.
  char progress[kProgressTextBytes];
  FormatProgressText(progress, pass.name, static_cast<int16_t>(pass.lineNumber));
  ShowText(kNotice, 1, progress);
  // Only whether any hit was marked is asked at the end; a 16-bit count
  // that went on past 32767 hits would turn negative (or, at 65536, back
  // to 0) and end a pass that marked them all with "could not mark".
  if (pass.markCount < 32767) ++pass.markCount;
}

}  // namespace

uint16_t MarkResults(const char* path) {
  Pass pass{};
  pass.currentSlot = FindCurrent(pass);
  pass.selectedSlot = pass.currentSlot;
  pass.stream = OpenResultForReading(path);
  if (!pass.stream) {
    ShowMessage(kFailure, 0, "タグファイルがオープンできません[%s]", path);
    return kResultFileUnreadable;
  }
  while (int length = ReadLine(pass)) {
    uint16_t parsed = ParseResultLine(pass.name, pass.lineNumber, ResultLine);
    SkipRestOfLine(pass, length);
    if (parsed == kPlaceFound) {
      UpperCaseAscii(pass.name);
      if (pass.openCount > kMaxOpenFiles) {
        ShowMessage(kFailure, 0, "これ以上のファイルオープンはできません");
        return Finish(pass, kTooManyFiles);
      }
      uint16_t stop = kMarkDone;
      if (!MakeHitFileCurrent(pass, stop)) return Finish(pass, stop);
      Mark(pass);
    }
    if (TextAtEnd(pass.stream)) break;
  }
  if (pass.markCount > 0)
    ShowMessage(kNotice, 30, "Complete mark.");
  else
    ShowMessage(kFailure, 0, "マークできませんでした[%s]:(%.5d)", pass.name,
                static_cast<int16_t>(pass.lineNumber));
  return Finish(pass, kMarkDone);
}
