// The option flags and the mode: written once from the option string before
// the run, read by every layer afterwards.
#pragma once

#include <stdint.h>

extern uint16_t MarkLines;    // m, on: mark every hit, then restore the current file
extern uint16_t DropOld;      // d, on: drop the result file of an earlier run
extern uint16_t KeepCurrent;  // c: mark in the current file, open no result file
extern uint16_t EachFile;     // o: one command per open file
extern uint16_t PrepareFiles; // r: "$M11J" before marking in a file
extern uint16_t TagJump;      // t: walk the results afterwards
extern uint16_t ColonForm;    // e: search-form names end at ':'
extern uint16_t Mode;         // 0 search, 1 to 5 the compilers
