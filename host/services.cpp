/*
 * Turns each editor service into one round trip through the shared HostRegs: BeginService selects
 * the service, the operation adds its arguments, and HostCall replaces the block with the answer.
 * Results must be taken from HostRegs before the next HostCall overwrites them.
 */
#include "host/services.h"

#include <string.h>

#include "host/host_regs.h"

namespace {

void BeginService(uint8_t group, uint8_t function) {
  HostRegs.ax = kServiceAx;
  // The function goes to BH and the group to BL: group 4, function 5 gives BX = 0504h.
  HostRegs.bx = MakeWord(function, group);
}

void SetFarArgument(FarAddress address) {
  HostRegs.es = address.segment;
  HostRegs.dx = address.offset;
}

FarAddress TextForEditor(const char* text) {
  // The length includes the NUL: "$M11J" is passed as 6 bytes.
  return FarForEditorRead(text, static_cast<uint16_t>(strlen(text) + 1));
}

// An editor that fills a buffer to the brim without its NUL must still leave
// the program a text.
char* BufferForEditor(char* buffer, uint16_t capacity) {
  SetFarArgument(FarForEditorWrite(buffer, capacity));
  HostCall();
  if (capacity > 0) buffer[capacity - 1] = '\0';
  return buffer;
}

}  // namespace

FileInfo* YMSVC_FInfo(FileInfo* info, char letter) {
  BeginService(1, 3);
  // DH holds 'I' and DL the letter; 'Z' gives DX = 495Ah.
  HostRegs.dx = MakeWord('I', static_cast<uint8_t>(letter));
  HostCall();
  info->first = LowByte(HostRegs.cx);
  info->second = HighByte(HostRegs.cx);
  info->openCount = static_cast<int16_t>(HostRegs.dx);
  info->name = FarAddress{HostRegs.es, HostRegs.bx};
  return info;
}

void YMSVC_Screen(uint8_t function) {
  BeginService(3, function);
  HostCall();
}

void YMSVC_Pause(uint16_t count) {
  BeginService(3, 6);
  HostRegs.dx = count;
  HostCall();
}

void YMSVC_Mark(uint16_t line, uint16_t count) {
  BeginService(4, 5);
  HostRegs.dx = line;
  HostRegs.cx = count;
  HostCall();
}

int16_t YMSVC_SGetS(InputRequest* request) {
  BeginService(4, 7);
  SetFarArgument(FarForEditorRead(request, sizeof *request));
  HostCall();
  // Read as signed, FFFFh becomes the -1 that AskString takes as a cancel.
  return static_cast<int16_t>(HostRegs.dx);
}

void YMSVC_Macro(const char* text) {
  BeginService(4, 8);
  SetFarArgument(TextForEditor(text));
  HostCall();
}

char* YMSVC_Word(char* buffer, uint16_t capacity) {
  BeginService(4, 9);
  return BufferForEditor(buffer, capacity);
}

void YMSVC_Msg(const char* text, uint16_t kind) {
  BeginService(4, 0x10);
  HostRegs.cx = kind;
  SetFarArgument(TextForEditor(text));
  HostCall();
}

int16_t YMSVC_Yumo(const char* keys) {
  BeginService(4, 0x12);
  SetFarArgument(TextForEditor(keys));
  HostCall();
  // BX selected the service and now carries the answer, which TakeKey compares with its Key values
  // 1 to 5.
  return static_cast<int16_t>(HostRegs.bx);
}

void YMSVC_Jump(uint16_t line, uint16_t count) {
  BeginService(4, 0x14);
  HostRegs.dx = line;
  HostRegs.cx = count;
  HostCall();
}

uint16_t YMSVC_Fn16h(uint16_t* bxOut, uint16_t count) {
  BeginService(4, 0x16);
  HostRegs.cx = count;
  HostCall();
  *bxOut = HostRegs.bx;
  return HostRegs.dx;
}

char* YMSVC_GetLine(CurrentLine& buffer, uint16_t value) {
  BeginService(4, 0x1D);
  // CX must be set first, since BufferForEditor makes the call itself.
  HostRegs.cx = value;
  return BufferForEditor(buffer, kCurrentLineSize);
}

int16_t YMSVC_FOpen(const char* path, uint8_t mode) {
  BeginService(4, 0x20);
  HostRegs.cx = MakeWord(HighByte(HostRegs.cx), mode);  // CL alone: CH carries nothing
  SetFarArgument(TextForEditor(path));
  HostCall();
  // OpenInHost takes 0 or 1 as opened and repeats on 2 only when its retry is 1.
  return static_cast<int16_t>(HostRegs.bx);
}
