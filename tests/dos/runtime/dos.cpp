/*
 * Gives a small DOS program its C memory routines, file access and text helpers without a C
 * library. The file wrappers fill a register block, run it through Call and turn a set carry into
 * -1, false or a null pointer. Pointers travel as bare 16-bit offsets, so names and buffers must
 * lie in the program's own data segment. LineReader draws on Read through its own buffer, while
 * the find calls share the search state that DOS keeps in the DTA.
 */
#include "runtime/dos.h"

extern "C" {
// GCC may emit calls to memcpy, memset and memcmp even where the source has none, so these need C
// linkage and the standard signatures.
void* memcpy(void* to, const void* from, size_t count) {
  auto* out = static_cast<uint8_t*>(to);
  auto* in = static_cast<const uint8_t*>(from);
  while (count--) *out++ = *in++;
  return to;
}
void* memset(void* to, int value, size_t count) {
  auto* out = static_cast<uint8_t*>(to);
  while (count--) *out++ = static_cast<uint8_t>(value);
  return to;
}
int memcmp(const void* a, const void* b, size_t count) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  for (; count; --count, ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}
size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}
}

namespace dos {

void Call(Regs& regs) {
  // Copied to locals: all six general registers are operands, so the
  // memory operands must be addressed from the stack pointer.
  uint16_t ax = regs.ax, bx = regs.bx, cx = regs.cx, dx = regs.dx, si = regs.si, di = regs.di;
  uint16_t es = regs.es;
  uint8_t carry;
  asm volatile(
      "pushw %%es\n\t"
      "movw %[es], %%es\n\t"
      "int $0x21\n\t"
      "setc %[carry]\n\t"
      "movw %%es, %[es]\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [es] "+m"(es), [carry] "=m"(carry)
      :
      : "cc", "memory");
  regs.ax = ax, regs.bx = bx, regs.cx = cx, regs.dx = dx, regs.si = si, regs.di = di;
  regs.es = es;
  regs.carry = carry;
}

uint16_t OwnSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

static uint16_t Near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Returns the count DOS took, which can be below the one asked for when the disk is full. A count
// of 0 makes DOS set the file's length to the current position.
int Write(int handle, const void* data, uint16_t count) {
  Regs regs;
  regs.ax = 0x4000;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = count;
  regs.dx = Near(data);
  Call(regs);
  return regs.carry ? -1 : regs.ax;
}

void Print(int handle, const char* text) { Write(handle, text, static_cast<uint16_t>(strlen(text))); }

void PrintNumber(int handle, long value) {
  // Exactly enough for a 32-bit long: -2147483648 takes 11 characters and the NUL.
  char digits[12];
  int at = sizeof digits;
  digits[--at] = '\0';
  bool negative = value < 0;
  // Negated as unsigned, since the most negative long has no positive counterpart and negating it
  // signed would overflow.
  unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // The body runs at least once, so 0 prints as one digit.
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) digits[--at] = '-';
  Print(handle, digits + at);
}

int Open(const char* name, uint8_t mode) {
  Regs regs;
  // The access mode goes in AL: mode 2 makes AX 3D02h.
  regs.ax = static_cast<uint16_t>(0x3D00 | mode);
  regs.dx = Near(name);
  Call(regs);
  return regs.carry ? -1 : regs.ax;
}

// An existing file of that name is cut to length 0.
int Create(const char* name) {
  Regs regs;
  regs.ax = 0x3C00;
  regs.dx = Near(name);
  Call(regs);
  return regs.carry ? -1 : regs.ax;
}

int Read(int handle, void* data, uint16_t count) {
  Regs regs;
  regs.ax = 0x3F00;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = count;
  regs.dx = Near(data);
  Call(regs);
  return regs.carry ? -1 : regs.ax;
}

void Close(int handle) {
  Regs regs;
  regs.ax = 0x3E00;
  regs.bx = static_cast<uint16_t>(handle);
  Call(regs);
}

int Duplicate(int handle) {
  Regs regs;
  regs.ax = 0x4500;
  regs.bx = static_cast<uint16_t>(handle);
  Call(regs);
  return regs.carry ? -1 : regs.ax;
}

// Makes onto refer to the same open file as handle; DOS closes whatever onto had open before.
bool ForceDuplicate(int handle, int onto) {
  Regs regs;
  regs.ax = 0x4600;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = static_cast<uint16_t>(onto);
  Call(regs);
  return !regs.carry;
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
  return value;
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%%bx)" : : "r"(segment), "b"(offset), "q"(value) : "memory");
}

void CommandTail(char* out, uint16_t room) {
  uint8_t length;
  asm volatile("movb 0x80, %0" : "=q"(length));  // the tail's length byte
  uint16_t at = 0;
  // Stopping at room - 1 keeps a place for the NUL; a longer tail is cut there.
  for (uint16_t i = 0; i < length && at + 1 < room; ++i) {
    char c;
    asm volatile("movb 0x81(%%bx), %0" : "=q"(c) : "b"(i) : "memory");
    if (c == '\r') break;
    out[at++] = c;
  }
  out[at] = '\0';
}

// Works in place: words are packed to the front of text, and out never overtakes the reading
// position because quotes and extra blanks only shrink it. The text a "b c" gives the two words a
// and b c, and a bare "" gives an empty word. Words beyond room are dropped and not counted.
int SplitWords(char* text, char** words, int room) {
  // Double quotes group blanks into a word and are dropped, as the C
  // start-up code of DOS compilers reads a command tail.
  int count = 0;
  char* out = text;
  while (*text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) break;
    char* word = out;
    bool quoted = false;
    while (*text && (quoted || (*text != ' ' && *text != '\t'))) {
      if (*text == '"') quoted = !quoted;
      else *out++ = *text;
      ++text;
    }
    // The separator is passed before the NUL is written, since out may stand on that very byte and
    // the outer loop would then take the NUL for the end of the text.
    if (*text) ++text;
    *out++ = '\0';
    if (count < room) words[count++] = word;
  }
  return count;
}

// The DTA is the PSP's default one at 80h; the tail has been copied out by
// then (every program reads its tail first).
static const char* FoundName(const Regs& regs) {
  if (regs.carry) return nullptr;
  // The name lies 1Eh bytes into the DTA, at 9Eh. The pointer is the same for each match, so a
  // caller must copy the name before searching on.
  return reinterpret_cast<const char*>(0x80 + 0x1E);
}

const char* FindFirst(const char* pattern) {
  Regs regs;
  regs.ax = 0x4E00;
  regs.cx = 0;  // ordinary files only
  regs.dx = Near(pattern);
  Call(regs);
  return FoundName(regs);
}

// Continues from the state FindFirst left in the DTA, which must not be overwritten in between.
const char* FindNext() {
  Regs regs;
  regs.ax = 0x4F00;
  Call(regs);
  return FoundName(regs);
}

bool Contains(const char* line, const char* word) {
  size_t length = strlen(word);
  for (; *line; ++line)
    if (memcmp(line, word, length) == 0) return true;
  return length == 0;
}

void Append(char* out, uint16_t room, const char* text) {
  size_t at = strlen(out);
  while (*text && at + 1 < room) out[at++] = *text++;
  out[at] = '\0';
}

// False means that nothing was left to read; an empty line still returns true, as does a last line
// without a newline. A read error counts as the end of the file.
bool LineReader::Next(char* line, uint16_t room) {
  uint16_t length = 0;
  bool any = false;
  for (;;) {
    if (used_ == filled_) {
      if (end_) break;
      int got = Read(handle_, buffer_, sizeof buffer_);
      if (got <= 0) {
        end_ = true;
        break;
      }
      filled_ = static_cast<uint16_t>(got);
      used_ = 0;
    }
    char c = buffer_[used_++];
    any = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    // What does not fit is still consumed up to the newline, so the next call starts on a fresh
    // line and not in the rest of this one.
    if (length + 1 < room) line[length++] = c;
  }
  line[length] = '\0';
  return any;
}

}  // namespace dos
