// What the DOS test programs need from DOS beyond the platform layer of
// platform/dos/ (which gives them start-up, argv and the INT 21h call):
// handles, handle redirection, directory search and far writes.
#pragma once

#include <stdint.h>

namespace dos {

constexpr uint16_t kStdout = 1;
constexpr uint16_t kStderr = 2;

void Print(uint16_t handle, const char* text);
void PrintNumber(uint16_t handle, long value);
// -1 on failure.
int Create(const char* name);
void Close(int handle);
int Duplicate(uint16_t handle);
bool ForceDuplicate(int handle, uint16_t onto);

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);

// FindFirst / FindNext of ordinary files over the PSP's DTA (the command
// tail is read by then): the name found, or null.
const char* FindFirst(const char* pattern);
const char* FindNext();

}  // namespace dos
