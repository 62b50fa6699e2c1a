// Files on DOS: text read through handles (3Dh 3Fh 3Eh) with CR LF read as
// LF, deletion, and what lies at a path. DOS has one user and no links;
// what can stand at a file's name instead of a file is a device (CON, NUL,
// AUX... exist in every directory), which is never read as a text.
#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/system.h"

namespace {

constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3;

uint16_t Near(const void* data) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data)); }

// Opens path for reading; returns false with DOS's error code in error.
bool OpenHandle(const char* path, uint16_t& handle, uint16_t& error) {
  RegisterBlock regs = DosRequest(0x3D00);
  regs.dx = Near(path);
  bool opened = CallDos(regs);
  (opened ? handle : error) = regs.ax;
  return opened;
}

void CloseHandle(uint16_t handle) {
  RegisterBlock regs = DosRequest(0x3E00);
  regs.bx = handle;
  CallDos(regs);
}

// IOCTL 4400h: bit 7 of the device word is set for a character device.
bool IsDevice(uint16_t handle) {
  RegisterBlock regs = DosRequest(0x4400);
  regs.bx = handle;
  return !CallDos(regs) || (regs.dx & 0x80) != 0;
}

}  // namespace

struct TextStream {
  uint16_t handle;
  bool open;
  bool atEnd;  // a read ran into the end of the file
  uint16_t filled, next;
  char buffer[256];
};

namespace {

// The program reads one file at a time; a second stream is spare.
TextStream Streams[2];

// The next byte, or -1 at the end of the file.
int NextByte(TextStream* stream) {
  if (stream->next == stream->filled) {
    RegisterBlock regs = DosRequest(0x3F00);
    regs.bx = stream->handle;
    regs.cx = sizeof stream->buffer;
    regs.dx = Near(stream->buffer);
    stream->next = stream->filled = 0;
    if (!CallDos(regs) || regs.ax == 0) {
      stream->atEnd = true;
      return -1;
    }
    stream->filled = regs.ax;
  }
  return static_cast<unsigned char>(stream->buffer[stream->next++]);
}

// Puts back the byte NextByte just gave.
void PutBack(TextStream* stream) { --stream->next; }

}  // namespace

TextStream* OpenTextForReading(const char* path) {
  TextStream* stream = nullptr;
  for (TextStream& candidate : Streams)
    if (!candidate.open) stream = &candidate;
  uint16_t handle, error;
  if (!stream || !OpenHandle(path, handle, error)) return nullptr;
  if (IsDevice(handle)) {
    CloseHandle(handle);
    return nullptr;
  }
  *stream = TextStream{handle, true, false, 0, 0, {}};
  return stream;
}

int ReadTextLine(char* buffer, int capacity, TextStream* stream) {
  int length = 0;
  while (length < capacity - 1) {
    int c = NextByte(stream);
    if (c < 0) break;
    if (c == '\r') {
      int next = NextByte(stream);
      if (next == '\n')
        c = '\n';
      else if (next >= 0)
        PutBack(stream);
    }
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (capacity > 0) buffer[length] = '\0';
  return length;
}

bool TextAtEnd(TextStream* stream) { return stream->atEnd; }

void CloseText(TextStream* stream) {
  CloseHandle(stream->handle);
  stream->open = false;
}

PathKind KindOfPath(const char* path) {
  uint16_t handle, error;
  if (!OpenHandle(path, handle, error))
    return error == kFileNotFound || error == kPathNotFound ? PathKind::kAbsent : PathKind::kUnusable;
  bool device = IsDevice(handle);
  CloseHandle(handle);
  return device ? PathKind::kDevice : PathKind::kFile;
}

bool CreateNewFile(const char* path) {
  // 5Bh, unlike 3Ch, never truncates a file that is there.
  RegisterBlock regs = DosRequest(0x5B00);
  regs.dx = Near(path);
  if (!CallDos(regs)) return false;
  CloseHandle(regs.ax);
  return true;
}

extern "C" int remove(const char* path) {
  RegisterBlock regs = DosRequest(0x4100);
  regs.dx = Near(path);
  return CallDos(regs) ? 0 : -1;
}

const char DirectorySeparator = '\\';
