// What the start-up code of a DOS program leaves for the rest of it.
#pragma once

#include <stdint.h>

// Of the stack reserved in the image, the bytes that the program never
// reached so far (they still hold the start-up's fill pattern).
uint16_t StackBytesUntouched();
uint16_t StackBytesReserved();
