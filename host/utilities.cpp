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

// A slot holds the file when its name is the name looked for, or ends with
// it right after a directory or drive: FOO.C is in C:\SRC\FOO.C but not in
// C:\SRC\XFOO.C.
bool NamesSameFile(const char* slot, uint16_t slot_length, const char* name, size_t name_length) {
  if (name_length == 0 || slot_length < name_length) return false;
  const char* tail = slot + (slot_length - name_length);
  if (memcmp(tail, name, name_length) != 0) return false;
  return tail == slot || IsNameBoundary(tail[-1]);
}

// "./NAME" is NAME in the current directory. The run itself writes an
// editor's name that begins with '-' that way, so that no tool takes it for
// an option, and the tools report the name back as they were given it.
const char* WithoutCurrentDirectory(const char* name) {
  return name[0] == '.' && (name[1] == '/' || name[1] == '\\') ? name + 2 : name;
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
  name = WithoutCurrentDirectory(name);
  // A name of more than 63 bytes cannot be held whole, and a cut one could
  // match another file, so such a name matches no slot.
  char wanted[64];
  bool fits = strlen(name) < sizeof wanted;
  wanted[0] = '\0';
  if (fits) strcpy(wanted, name);

  FileInfo info;
  YMSVC_FInfo(&info, kCurrentFileLetter);
  int16_t open_count = info.openCount;
  if (count == kFindCurrent) fits = CopyFarText(wanted, sizeof wanted, info.name) < sizeof wanted;
  count = open_count;
  if (!fits) return -1;
  UpperCaseAscii(wanted);
  size_t wanted_length = strlen(wanted);

  // A name finds its own file first: a slot holding exactly that name wins
  // at once; of the slots that end in it after a boundary, the nearest
  // directory (fewest bytes in front) wins, then the lowest slot. So UTIL.C
  // is the file UTIL.C even when LIB/UTIL.C was opened before it.
  int16_t nearest = -1;
  uint16_t nearest_front = 0xFFFF;
  // Only the end of a slot's name can decide a match, so of a name longer
  // than this copy its last 127 bytes are compared.
  char slot[128];
  for (int16_t i = 0; i < open_count && i < 32; ++i) {
    YMSVC_FInfo(&info, SlotLetters[i]);
    uint16_t whole = CopyFarText(slot, sizeof slot, info.name);
    uint16_t length = whole;
    if (length >= sizeof slot) {
      CopyFarText(slot, sizeof slot, FarAdvance(info.name, static_cast<uint16_t>(length - (sizeof slot - 1))));
      length = sizeof slot - 1;
    }
    UpperCaseAscii(slot);
    if (!NamesSameFile(slot, length, wanted, wanted_length)) continue;
    auto front = static_cast<uint16_t>(whole - wanted_length);
    if (front == 0) return i;
    if (front < nearest_front) {
      nearest = i;
      nearest_front = front;
    }
  }
  return nearest;
}
