#include "marks/tag_jump.h"

#include "host/open_files.h"
#include "host/services.h"
#include "host/utilities.h"
#include "results/result_line.h"
#include "results/token_scanner.h"

namespace {

CurrentLine CursorLine;

const char Banner[] = "Korvo Tagjump - ^N:Next / ^B:Back / ESC:End";
// Five key codes of three characters: ^N, ^B, ESC, then F5 and shift-F5.
const char KeyList[] = "^N.^B.\\Ec\\F5#F5";

enum Key : int16_t { kNext = 1, kBack = 2, kEnd = 3, kNextF5 = 4, kBackF5 = 5 };

// Every lookup here is by name. The count a lookup leaves is the number of
// open files, which must not be handed back in: 90 open files would read as
// the request for the current file.
int16_t FindByName(const char* name) {
  int16_t count = kFindByName;
  return FindOpenFile(name, count);
}

void ShowExit() { ShowMessage(kNotice, 30, "Exit tagjump mode"); }

void NoMoreResults() {
  uint16_t unused;
  YMSVC_Fn16h(&unused, 1);
}

// Acts on one key. Returns false when the mode ends.
bool TakeKey(int16_t& position) {
  int16_t key = YMSVC_Yumo(KeyList);
  switch (key) {
    case kNext:
    case kNextF5:
      ++position;
      return true;
    case kBack:
    case kBackF5:
      if (position <= 1) {
        ShowMessage(kNotice, 30, "これ以前にはタグ情報はありません");
        NoMoreResults();
      } else {
        --position;
      }
      return true;
    case kEnd:
      ShowExit();
      return false;
    default:
      ShowMessage(kFailure, 0, "YMSVC_Yumo()不正戻り値(%d)", key);
      return true;
  }
}

// The slot of the file that the jump went to. The editor made it current,
// and a name that fits several open files (UTIL.C in LIB/UTIL.C and in
// /ABS/UTIL.C) must not override that. When the result file is still
// current, the jump went nowhere: the file that the cursor line names, or
// slot 0 when no open file matches or the name is too long to be held whole.
int16_t TargetSlot(int16_t result_slot) {
  int16_t count = kFindCurrent;
  int16_t current = FindOpenFile("", count);
  if (current >= 0 && current != result_slot) return current;
  NameBuffer target;
  bool cut = false;
  ScanToken(target, sizeof target, CursorLine, kBlankClass, cut);
  int16_t slot = cut ? -1 : FindByName(target);
  return slot == -1 ? 0 : slot;
}

}  // namespace

void TagJumpMode(const char* result_path) {
  // Kept as a position on the 16-bit line counter: below an empty first
  // line it goes to 0 and lower, and the editor is handed that value as it
  // is; wrapping past -32768 is the word's own arithmetic.
  int16_t position = 1;
  // This run's own result file is the one at the path it handed to the
  // editor: another run's _KORVO_.TMP open beside it is never walked.
  int16_t remembered = FindByName(result_path);
  if (remembered == -1) {
    ShowMessage(kFailure, 0, "カレントファイルの管理番号が見つかりません");
    return;
  }
  for (bool first = true;; first = false) {
    YMSVC_Msg(Banner, kNotice);
    if (!first && !TakeKey(position)) return;
    int16_t result_slot = FindByName(result_path);
    if (result_slot == -1) {
      ShowMessage(kFailure, 0, "タグファイルの管理番号が見つかりません");
      ShowExit();
      return;
    }
    YMSVC_Macro(SelectSlot(static_cast<uint16_t>(result_slot)));
    YMSVC_Jump(static_cast<uint16_t>(position), 1);
    YMSVC_GetLine(CursorLine, 0);
    if (CursorLine[0] != '\0') {
      SendSlotCommand("$M15J");
      remembered = TargetSlot(result_slot);
    } else {
      YMSVC_Macro(SelectSlot(static_cast<uint16_t>(remembered)));
      ShowMessage(kNotice, 30, "これ以上タグ情報はありません");
      NoMoreResults();
      position = static_cast<int16_t>(position - 1);
    }
  }
}
