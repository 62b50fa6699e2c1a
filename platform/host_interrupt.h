// The one seam between the program and its editor. On DOS this raises
// interrupt 21h; elsewhere it is the socket link or an in-process editor.
#pragma once

#include "platform/register_block.h"

// Sends regs as the request and copies the answer over it. Without an
// editor the block comes back unchanged. Every far address staged since the
// previous call travels with this request and is forgotten afterwards.
void RaiseHostInterrupt(RegisterBlock& regs);
