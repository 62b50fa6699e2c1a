// The option string: which letter toggles which flag.
#pragma once

#include <stdint.h>

#include "common/option_flags.h"

struct OptionRow {
  uint16_t key;    // the letter in the low byte; 0 ends the table
  uint16_t* flag;  // the flag the letter toggles
};
extern const OptionRow OptionTable[];

// Applies an option string: a digit 0 to 5 sets Mode, a letter of
// OptionTable toggles its flag, anything else is passed over.
void ParseOptions(const char* text);
