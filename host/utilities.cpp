/*
 * Turns the raw editor services into prompts, messages, file opens and slot selection for the
 * other layers. Both prompts build their question, go through AskString, and fall back on what the
 * editor offers when the answer is empty. Formatted messages pass through ShowMessage to ShowText.
 * Opens and slot commands go by way of open_files.h, so the slot names held there are dropped
 * whenever they may be stale.
 */
#include "host/utilities.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "common/fixed_texts.h"
#include "host/open_files.h"
#include "host/services.h"
#include "platform/code_page_932.h"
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

}  // namespace

bool BeginsDoubleByte(const char* text) {
  // A NUL is no second byte, so a lead byte at the very end of a text gives false and callers that
  // skip two bytes never step over the terminator.
  return IsLeadByte(static_cast<uint8_t>(text[0])) && IsSecondByte(static_cast<uint8_t>(text[1]));
}

void UpperCaseAscii(char* text) {
  bool double_byte = EditorTextInCodePage932();
  for (; *text; ++text) {
    if (double_byte && BeginsDoubleByte(text))
      ++text;
    else if (*text >= 'a' && *text <= 'z')
      *text = static_cast<char>(*text - 'a' + 'A');
  }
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
  // A failure skips the restore and so stays on the message line, as does a notice whose pause is
  // 0.
  if (kind == kNotice && pause != 0) {
    YMSVC_Pause(pause);
    YMSVC_Screen(1);
  }
}

int16_t AskString(char* destination, uint16_t capacity, const char* prompt, uint16_t kind) {
  uint16_t size = static_cast<int16_t>(capacity) > static_cast<int16_t>(kMaxInput) ? kMaxInput : capacity;
  // Emptied beforehand, so an answer that writes nothing reads as an empty text, which both
  // callers take as the request for their fallback.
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
  // Answers 0 and 1 are treated alike; only the buffer's content decides between typed text and
  // the word from the editor.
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
  int16_t answer = OpenInEditor(path, static_cast<uint8_t>(mode));
  // Only answer 2 with retry 1 loops, giving at most 33 opens in all. If it is still 2 after that,
  // the call ends as kOpenFault with a message, whereas any other retry value returns kNotOpened
  // silently.
  for (int retries = 0; answer == 2 && retry == 1 && retries < kMaxOpenRetries; ++retries) {
    SendSlotCommand("$M04F");
    answer = OpenInEditor(path, static_cast<uint8_t>(mode));
  }
  if (answer == 0 || answer == 1) return kOpened;
  if (answer == 2 && retry != 1) return kNotOpened;
  ShowMessage(kFailure, 0, "YMSVC_FOpen()不正戻り値(%d)又はファイル名不正[%s]", answer, path);
  return kOpenFault;
}

// The result is the shared MacroText, overwritten by the next call. The index must be 0 to 31, so
// a lookup's -1 has to be handled first; index 9 picks 'A' and gives "$M16F!A.".
char* SelectSlot(uint16_t index) {
  MacroText[0] = '\0';
  snprintf(MacroText, sizeof MacroText, "$M16F!%c.", SlotLetters[index]);
  return MacroText;
}
