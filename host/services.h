// The editor's services, one thin operation each. Every operation sets
// AX = 20CAh, BL = group, BH = function and exactly the argument registers
// of its service; the rest of HostRegs keeps what the previous answer left.
#pragma once

#include <stdint.h>

#include "platform/far_memory.h"

// Filled by YMSVC_FInfo; overwritten by every call.
struct FileInfo {
  uint8_t first;       // CL: the number of the slot named (FFh: none); after 'Z', the current file's
  uint8_t second;      // CH of the answer, not used
  int16_t openCount;   // DX: files open in the editor; meaningful after 'Z'
  FarAddress name;     // ES:BX: the file's name in the editor's memory
};

// The block that the string-input service reads at ES:DX; its layout is the
// editor's, so it is fixed to the byte.
struct InputRequest {
  uint16_t promptOffset;
  uint16_t promptSegment;
  uint16_t destinationOffset;
  uint16_t destinationSegment;
  uint16_t capacity;  // bytes of the destination, at most 128
  uint16_t width;     // always 72
  uint16_t kind;      // 4: the search word, 1: the file specification
};
static_assert(sizeof(InputRequest) == 14, "the editor reads 14 bytes");
static_assert(__builtin_offsetof(InputRequest, kind) == 12, "kind at offset 12");

// The letter that asks YMSVC_FInfo for the current file.
constexpr char kCurrentFileLetter = 'Z';

// The cursor line: 2047 characters and the NUL, the editor's promise.
constexpr uint16_t kCurrentLineSize = 2048;
using CurrentLine = char[kCurrentLineSize];

FileInfo* YMSVC_FInfo(FileInfo* info, char letter);
void YMSVC_Screen(uint8_t function);
void YMSVC_Pause(uint16_t count);
void YMSVC_Mark(uint16_t line, uint16_t count);
int16_t YMSVC_SGetS(InputRequest* request);
void YMSVC_Macro(const char* text);
// The capacity travels as the length of the buffer the editor may write; no
// register carries it.
char* YMSVC_Word(char* buffer, uint16_t capacity);
void YMSVC_Msg(const char* text, uint16_t kind);
int16_t YMSVC_Yumo(const char* keys);
void YMSVC_Jump(uint16_t line, uint16_t count);
uint16_t YMSVC_Fn16h(uint16_t* bxOut, uint16_t count);
char* YMSVC_GetLine(CurrentLine& buffer, uint16_t value);
int16_t YMSVC_FOpen(const char* path, uint8_t mode);
