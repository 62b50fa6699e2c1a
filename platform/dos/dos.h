// What the DOS platform layer shares among its files: the one interrupt
// call every DOS service goes through, and the program's place in memory.
#pragma once

#include <stdint.h>

#include "platform/register_block.h"

// Raises INT 21h with AX BX CX DX SI DI, ES and DS taken from regs, then
// stores the same registers and the carry flag (as 0 or 1) back into it.
// The assembly routines take their arguments on the stack, whatever
// register convention the C++ code is built with.
extern "C" __attribute__((regparm(0))) void DosInterrupt21(RegisterBlock* regs);

// The program's one segment: code, data, stack and PSP alike (a .COM).
uint16_t ProgramSegment();

// A block for a DOS call on memory of this program: DS and ES are its
// segment, everything else 0.
RegisterBlock DosRequest(uint16_t ax);

// Calls DOS with regs; true when the carry flag came back clear.
bool CallDos(RegisterBlock& regs);

// The byte at segment:offset, read through a segment override.
uint8_t ReadFarByte(uint16_t segment, uint16_t offset);

// The word at offset in the program's own PSP.
uint16_t PspWord(uint16_t offset);

// Called by ExitProgram just before the program ends; empty unless a test
// build links one.
void BeforeExit();

// What lies at a path: nothing (the file or its directory is not there), a
// file, a character device, or something DOS will not open (a directory).
enum class PathKind { kAbsent, kFile, kDevice, kUnusable };
PathKind KindOfPath(const char* path);

// Creates path when nothing is there; false when it cannot, or it exists.
bool CreateNewFile(const char* path);

// Deletes the result file of the run when the run created it and has not
// released it yet: ExitProgram calls this, for a run that ends early.
void DeleteCreatedResultFile();

// EXEC's parameter block for AX = 4B00h.
struct [[gnu::packed]] ExecBlock {
  uint16_t environment;  // 0: a copy of this program's
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};

// Runs program with EXEC 4B00h and waits for it. Returns 0, or DOS's error
// code.
extern "C" __attribute__((regparm(0))) uint16_t DosExec(const char* program, ExecBlock* block);

// Writes length bytes to a DOS handle as they are.
void WriteHandle(uint16_t handle, const char* data, uint16_t length);
