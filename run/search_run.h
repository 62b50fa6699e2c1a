#pragma once

#include <stdint.h>

// One whole run: save, drop, ask, run the commands, mark, walk, delete.
// Returns the marking pass's result when MarkLines is on, else 0.
uint16_t SearchRun();
