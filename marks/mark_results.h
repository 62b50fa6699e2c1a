#pragma once

#include <stdint.h>

// Results of the marking pass.
constexpr uint16_t kMarkDone = 0;          // the end was reached, or an open was refused
constexpr uint16_t kResultFileUnreadable = 18;
constexpr uint16_t kHitFileNotFound = 19;  // opened, yet no slot holds it
constexpr uint16_t kTooManyFiles = 20;     // more than 32 files open at a hit

// Reads the result file at path and marks every hit in the editor, making
// each hit's file current (opening it where needed). Leaves current the
// file of the last hit.
uint16_t MarkResults(const char* path);
