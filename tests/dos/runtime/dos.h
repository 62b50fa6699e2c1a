// What the DOS test programs need from DOS, called through INT 21h, and the
// few string routines they use. Tiny model: one segment, near pointers.
#pragma once

#include <stdint.h>

using size_t = decltype(sizeof 0);

extern "C" {
void* memcpy(void* to, const void* from, size_t count);
void* memset(void* to, int value, size_t count);
int memcmp(const void* a, const void* b, size_t count);
size_t strlen(const char* text);
}

namespace dos {

constexpr int kStdout = 1;
constexpr int kStderr = 2;

// Registers in and out of one INT 21h call; carry is the flag afterwards.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint16_t es = 0;
  bool carry = false;
};
void Call(Regs& regs);

uint16_t OwnSegment();

int Write(int handle, const void* data, uint16_t count);
void Print(int handle, const char* text);
void PrintNumber(int handle, long value);
// -1 on failure.
int Open(const char* name, uint8_t mode);
int Create(const char* name);
int Read(int handle, void* data, uint16_t count);
void Close(int handle);
int Duplicate(int handle);
bool ForceDuplicate(int handle, int onto);

// Far bytes, for memory that is not the program's own.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);

// The command tail at PSP:80h, as a NUL-terminated text.
void CommandTail(char* out, uint16_t room);
// Splits text in place into words; returns the number of words.
int SplitWords(char* text, char** words, int room);

// FindFirst / FindNext over the program's DTA: the name found, or null.
const char* FindFirst(const char* pattern);
const char* FindNext();

// Line-by-line reading of a file through a buffer; CR LF and LF end lines.
// Whether word occurs in line (a fixed string; an empty word is in every
// line).
bool Contains(const char* line, const char* word);
// Appends text to out (room counts the NUL); cut when it does not fit.
void Append(char* out, uint16_t room, const char* text);

class LineReader {
 public:
  explicit LineReader(int handle) : handle_(handle) {}
  // False at the end of the file. The line has no line end; a longer line
  // than room - 1 is cut.
  bool Next(char* line, uint16_t room);

 private:
  int handle_;
  char buffer_[512];
  uint16_t used_ = 0, filled_ = 0;
  bool end_ = false;
};

}  // namespace dos
