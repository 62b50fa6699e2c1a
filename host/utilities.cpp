#include "host/utilities.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "common/fixed_texts.h"
#include "host/services.h"
#include "platform/system.h"

const char SlotLetters[33] = "123456789ABCDEFGHIJKLMNOPQRSTUVW";

char MacroText[80];

namespace {

InputRequest Request;

constexpr uint16_t kMaxInput = 128;
constexpr uint16_t kInputWidth = 72;
constexpr uint16_t kWordKind = 4;
constexpr uint16_t kFilesKind = 1;

// An editor stuck on "not opened yet" must not hold the program forever.
constexpr int kMaxOpenRetries = 32;

void BuildPrompt(char (&prompt)[80], const char* question) {
  prompt[0] = '\0';
  strcat(prompt, TitleText);
  strcat(prompt, VersionText);
  strcat(prompt, question);
}

bool IsNameBoundary(char c) { return c == '\\' || c == '/' || c == ':'; }

// A name as the comparison sees it: upper-cased, and without a leading
// "./" or ".\", which is the current directory on either side, so that
// ./UTIL.C in a slot is the file UTIL.C and X/UTIL.C is not. Only the end
// of a name can decide a match, so of a name longer than the copy its last
// 127 bytes are held; its whole length still counts.
struct ComparedName {
  char bytes[128];
  const char* text;  // bytes, past a leading "./"
  uint16_t length;   // bytes held at text
  uint16_t whole;    // the whole name's length, in the same form
};

void Normalise(ComparedName& name, uint16_t whole) {
  name.text = name.bytes;
  if (whole < sizeof name.bytes && name.bytes[0] == '.' && (name.bytes[1] == '/' || name.bytes[1] == '\\')) {
    name.text += 2;
    whole = static_cast<uint16_t>(whole - 2);
  }
  name.whole = whole;
  name.length = whole < sizeof name.bytes ? whole : sizeof name.bytes - 1;
  UpperCaseAscii(name.bytes);
}

void TakeFarName(ComparedName& name, FarAddress source) {
  uint16_t whole = CopyFarText(name.bytes, sizeof name.bytes, source);
  if (whole >= sizeof name.bytes)
    CopyFarText(name.bytes, sizeof name.bytes, FarAdvance(source, static_cast<uint16_t>(whole - (sizeof name.bytes - 1))));
  Normalise(name, whole);
}

constexpr uint16_t kNoMatch = 0xFFFF;

// The bytes in front of wanted in slot when the slot holds that file: 0 for
// the whole name, else the name's end right after a directory or drive
// (FOO.C is in C:\SRC\FOO.C but not in C:\SRC\XFOO.C); kNoMatch otherwise
// and, when whole_only, for anything but the whole name.
uint16_t BytesInFront(const ComparedName& slot, const ComparedName& wanted, bool whole_only) {
  if (wanted.length == 0 || slot.whole < wanted.whole) return kNoMatch;
  const char* tail = slot.text + (slot.length - wanted.length);
  if (memcmp(tail, wanted.text, wanted.length) != 0) return kNoMatch;
  auto front = static_cast<uint16_t>(slot.whole - wanted.whole);
  if (front == 0) return 0;
  return !whole_only && IsNameBoundary(tail[-1]) ? front : kNoMatch;
}

}  // namespace

void UpperCaseAscii(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

void ShowMessage(uint16_t kind, uint16_t pause, const char* format, ...) {
  // A longer text is cut at 79 bytes: the message line shows no more.
  char message[80];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  ShowText(kind, pause, message);
}

void ShowText(uint16_t kind, uint16_t pause, const char* text) {
  YMSVC_Msg(text, kind);
  if (kind == kNotice && pause != 0) {
    YMSVC_Pause(pause);
    YMSVC_Screen(1);
  }
}

int16_t AskString(char* destination, uint16_t capacity, const char* prompt, uint16_t kind) {
  uint16_t size = static_cast<int16_t>(capacity) > static_cast<int16_t>(kMaxInput) ? kMaxInput : capacity;
  if (size > 0) destination[0] = '\0';
  FarAddress prompt_address = FarForEditorRead(prompt, static_cast<uint16_t>(strlen(prompt) + 1));
  FarAddress destination_address = FarForEditorWrite(destination, size);
  Request = InputRequest{prompt_address.offset, prompt_address.segment, destination_address.offset,
                         destination_address.segment, size, kInputWidth, kind};
  int16_t answer = YMSVC_SGetS(&Request);
  // The editor may fill the whole window and leave out the NUL; whatever it
  // answered, the text ends inside the window and never runs on into the
  // next buffer.
  if (size > 0) destination[size - 1] = '\0';
  if (answer == 0 || answer == 1 || answer == -1) return answer;
  ShowMessage(kFailure, 0, "YMSVC_SGetS()不正戻り値(%d)", answer);
  ExitProgram(kInputFaultStatus);
}

Source AskSearchWord(char* buffer, uint16_t capacity) {
  char prompt[80];
  BuildPrompt(prompt, WordPrompt);
  if (AskString(buffer, capacity, prompt, kWordKind) == -1) ExitProgram(0);
  if (buffer[0] != '\0') return Source::kTyped;
  YMSVC_Word(buffer, capacity);
  if (buffer[0] == '\0') {
    ShowMessage(kFailure, 0, "検索文字列を取得できませんでした");
    ExitProgram(0);
  }
  return Source::kEditor;
}

Source AskSearchFiles(char* buffer, uint16_t capacity) {
  char prompt[80];
  BuildPrompt(prompt, FilesPrompt);
  if (AskString(buffer, capacity, prompt, kFilesKind) == -1) ExitProgram(0);
  if (buffer[0] != '\0') return Source::kTyped;
  FileInfo info;
  YMSVC_FInfo(&info, kCurrentFileLetter);
  // A cut name would search another file: refuse it, as a cancel would end.
  if (CopyFarText(buffer, capacity, info.name) >= capacity) {
    ShowMessage(kFailure, 0, "File name too long [%s]", buffer);
    ExitProgram(0);
  }
  return Source::kEditor;
}

uint16_t OpenInHost(uint16_t mode, uint16_t retry, const char* path) {
  int16_t answer = YMSVC_FOpen(path, static_cast<uint8_t>(mode));
  for (int retries = 0; answer == 2 && retry == 1 && retries < kMaxOpenRetries; ++retries) {
    YMSVC_Macro("$M04F");
    answer = YMSVC_FOpen(path, static_cast<uint8_t>(mode));
  }
  if (answer == 0 || answer == 1) return kOpened;
  if (answer == 2 && retry != 1) return kNotOpened;
  ShowMessage(kFailure, 0, "YMSVC_FOpen()不正戻り値(%d)又はファイル名不正[%s]", answer, path);
  return kOpenFault;
}

char* SelectSlot(uint16_t index) {
  MacroText[0] = '\0';
  snprintf(MacroText, sizeof MacroText, "$M16F!%c.", SlotLetters[index]);
  return MacroText;
}

int16_t FindOpenFile(const char* name, int16_t& count) {
  // A name of more than 63 bytes cannot be held whole, and a cut one could
  // match another file, so such a name matches no slot.
  ComparedName wanted;
  size_t given = strlen(name);
  bool fits = given < 64;
  if (fits) {
    strcpy(wanted.bytes, name);
    Normalise(wanted, static_cast<uint16_t>(given));
  }

  FileInfo info;
  YMSVC_FInfo(&info, kCurrentFileLetter);
  int16_t open_count = info.openCount;
  // The current file is the slot that holds its very name, however long: a
  // name that only ends the same is another file.
  bool current = count == kFindCurrent;
  if (current) {
    TakeFarName(wanted, info.name);
    fits = true;
  }
  count = open_count;
  if (!fits) return -1;

  // A name finds its own file first: a slot holding exactly that name wins
  // at once; of the slots that end in it after a boundary, the nearest
  // directory (fewest bytes in front) wins, then the lowest slot. So UTIL.C
  // is the file UTIL.C even when LIB/UTIL.C was opened before it.
  int16_t nearest = -1;
  uint16_t nearest_front = kNoMatch;
  ComparedName slot;
  for (int16_t i = 0; i < open_count && i < 32; ++i) {
    YMSVC_FInfo(&info, SlotLetters[i]);
    TakeFarName(slot, info.name);
    uint16_t front = BytesInFront(slot, wanted, current);
    if (front == 0) return i;
    if (front < nearest_front) {
      nearest = i;
      nearest_front = front;
    }
  }
  return nearest;
}
