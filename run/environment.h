#pragma once

#include <stdint.h>

// Copies the value of the first environment entry whose first length
// characters are name and are followed by '=' into destination, cut to
// capacity - 1 characters. Returns 1 when found, 0 when not (destination
// then unchanged). *whole tells the caller whether the value fitted.
int EnvLookup(char* destination, uint16_t capacity, const char* name, uint16_t length,
              bool* whole);
