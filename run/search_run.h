#pragma once

#include <stdint.h>

// Statuses of the run besides the marking pass's.
constexpr uint16_t kNothingRun = 21;          // every command was refused, none ran
constexpr uint16_t kResultFileReplaced = 22;  // the path no longer named the result file

// One whole run: save, drop, ask, run the commands, mark, walk, delete.
// Returns the marking pass's result when MarkLines is on, else 0.
uint16_t SearchRun();
