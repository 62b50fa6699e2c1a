#include "host/open_files.h"

#include <string.h>

#include "host/services.h"
#include "host/utilities.h"
#include "platform/system.h"

namespace {

// Only the slots with a letter can be asked for or selected.
constexpr int16_t kLetteredSlots = 32;

// A name as the comparison sees it: upper-cased, without a leading "./" or
// ".\", which is the current directory on either side (./UTIL.C in a slot
// is the file UTIL.C, and X/UTIL.C is not), and of that only the end. A
// name looked for is at most 63 bytes and the byte in front of it tells a
// directory from a longer name, so the last 64 bytes decide every
// comparison; the whole length still counts.
struct KeptName {
  char end[65];  // the last (at most 64) bytes, and a NUL
  // end[0] is the second byte of a character that begins before it.
  bool startsInCharacter;
  uint16_t length;  // the whole name's length, in that form
};
constexpr uint16_t kKeptBytes = sizeof KeptName::end - 1;
// The longest name a host hands out (docs/hosting.md, "Names").
constexpr uint16_t kLongestHandedName = 1023;

// What FInfo told of each lettered slot since the last request that may
// have changed it, and the count of the last 'Z' answer.
KeptName Names[kLetteredSlots];
bool Known[kLetteredSlots];
int16_t KnownCount;

bool IsNameBoundary(char c) { return c == '\\' || c == '/' || c == ':'; }

bool StartsHere(const char* text) { return text[0] == '.' && (text[1] == '/' || text[1] == '\\'); }

// Whether the byte at from is the second byte of a double-byte character:
// only the name read from its start tells, a chunk at a time, each read
// one byte further than the characters it decides.
bool IsSecondByteAt(FarAddress source, uint16_t from, char (&chunk)[65]) {
  uint16_t at = 0;
  while (at < from) {
    uint16_t base = at;
    CopyFarText(chunk, sizeof chunk, FarAdvance(source, base));
    for (; at < from && at - base < kKeptBytes - 1; ++at)
      if (BeginsDoubleByte(chunk + (at - base))) ++at;
  }
  return at > from;
}

void Keep(KeptName& name, FarAddress source) {
  uint16_t whole = CopyFarText(name.end, sizeof name.end, source);
  uint16_t from = StartsHere(name.end) ? 2 : 0;
  name.length = static_cast<uint16_t>(whole - from);
  if (name.length > kKeptBytes) from = static_cast<uint16_t>(whole - kKeptBytes);
  // Working that out costs a read of the name's start for every 63 bytes,
  // so it is done only for names as long as a host hands out.
  name.startsInCharacter =
      from != 0 && whole <= kLongestHandedName && EditorTextInCodePage932() && IsSecondByteAt(source, from, name.end);
  if (from != 0) CopyFarText(name.end, sizeof name.end, FarAdvance(source, from));
  UpperCaseAscii(name.end);
}

// A separator at end[at]; in code page 932 the 5Ch that ends a character
// such as 表 or ソ is part of the name, as a DOS of that code page reads it.
bool SeparatorAt(const KeptName& name, uint16_t at) {
  if (!IsNameBoundary(name.end[at])) return false;
  if (name.end[at] != '\\' || !EditorTextInCodePage932()) return true;
  uint16_t i = name.startsInCharacter ? 1 : 0;
  for (; i < at; ++i)
    if (BeginsDoubleByte(name.end + i)) ++i;
  return i == at;
}

void KeepSlot(int16_t slot, FarAddress source) {
  Keep(Names[slot], source);
  Known[slot] = true;
}

// A 'Z' answer: the count, and the current file's slot in CL. Only an
// open changes the count, by adding the slot that the next 'Z' names; any
// other change means that the slots are not what they were, and every one
// is read again. Whatever came before (an open may have put a new name
// into a slot it reused), this answer is the name of the slot it names.
void TakeCurrent(const FileInfo& info) {
  int16_t count = info.openCount;
  int16_t slot = info.first;
  if (count != KnownCount && !(slot == KnownCount && count == KnownCount + 1)) ForgetSlotNames();
  KnownCount = count;
  if (slot < kLetteredSlots && slot < count) KeepSlot(slot, info.name);
}

// The bytes in front of wanted in slot when the slot holds that file: 0 for
// the whole name, else the name's end right after a directory or drive
// (FOO.C is in C:\SRC\FOO.C but not in C:\SRC\XFOO.C); kNoMatch otherwise.
constexpr uint16_t kNoMatch = 0xFFFF;

uint16_t BytesInFront(const KeptName& slot, const KeptName& wanted) {
  if (slot.length < wanted.length) return kNoMatch;
  uint16_t held = slot.length < kKeptBytes ? slot.length : kKeptBytes;
  const char* tail = slot.end + (held - wanted.length);
  if (memcmp(tail, wanted.end, wanted.length) != 0) return kNoMatch;
  auto front = static_cast<uint16_t>(slot.length - wanted.length);
  if (front == 0) return 0;
  return SeparatorAt(slot, static_cast<uint16_t>(tail - 1 - slot.end)) ? front : kNoMatch;
}

}  // namespace

void ForgetSlotNames() { memset(Known, 0, sizeof Known); }

int16_t OpenInEditor(const char* path, uint8_t mode) {
  int16_t answer = YMSVC_FOpen(path, mode);
  // 0 and 1: the file is current, in the slot that the next 'Z' names.
  if (answer != 0 && answer != 1) ForgetSlotNames();
  return answer;
}

void SendSlotCommand(const char* text) {
  YMSVC_Macro(text);
  ForgetSlotNames();
}

int16_t FindOpenFile(const char* name, int16_t& count) {
  bool current = count == kFindCurrent;
  // A name of more than 63 bytes cannot be held whole, and a cut one could
  // match another file; an empty one is no file's (a hit on "./" names the
  // directory). Neither matches a slot, so no slot is read for it.
  KeptName wanted;
  const char* text = StartsHere(name) ? name + 2 : name;
  wanted.length = static_cast<uint16_t>(strlen(text));
  bool usable = static_cast<uint16_t>(wanted.length - 1) < 63;
  if (usable) {
    strcpy(wanted.end, text);
    UpperCaseAscii(wanted.end);
  }

  FileInfo info;
  YMSVC_FInfo(&info, kCurrentFileLetter);
  count = info.openCount;
  // CL: the current file's slot, FFh when the editor names none.
  int16_t current_slot = info.first;
  TakeCurrent(info);
  if (!current && !usable) return -1;

  // The current file is the slot that the editor names; the slots in front
  // of it are read on the way, as every lookup reads them, in order. A name
  // finds its own file first: a slot holding exactly that name wins at
  // once; of the slots that end in it after a boundary, the nearest
  // directory (fewest bytes in front) wins, then the lowest slot. So UTIL.C
  // is the file UTIL.C even when LIB/UTIL.C was opened before it.
  int16_t nearest = -1;
  uint16_t nearest_front = kNoMatch;
  for (int16_t i = 0; i < count && i < kLetteredSlots; ++i) {
    if (!Known[i]) KeepSlot(i, YMSVC_FInfo(&info, SlotLetters[i])->name);
    if (current) {
      if (i == current_slot) return i;
      continue;
    }
    uint16_t front = BytesInFront(Names[i], wanted);
    if (front == 0) return i;
    if (front < nearest_front) {
      nearest = i;
      nearest_front = front;
    }
  }
  return current && current_slot == 0xFF ? kNoCurrentFile : nearest;
}
