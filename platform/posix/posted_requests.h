// Posted requests: the services whose answers the program never reads
// (docs/hosting.md, "Batches"). Over a shared region whose editor takes
// batches, the link client writes them ahead, behind one another, and sends
// them with the next request whose answer the program needs; everywhere
// else (the socket, DOS) every request is a round trip of its own.
#pragma once

#include "platform/register_block.h"

// Whether the request in regs may wait in a batch: selecting, marking, a
// message, a pause of at most one tick, the screen, the cursor moved, any
// command string. Prompts, key waits, look-ups, opens and longer pauses
// are awaited: their answer is read, or a person waits on them.
bool AnswerNeverRead(const RegisterBlock& regs);

// Sends the requests written ahead and waits for their answer, so that the
// editor has carried them all out: before a command runs (no tool reads a
// file before the editor has saved it), before the result file changes on
// disk, and before the program ends. A link that breaks here ends the
// program as a broken link does at any request.
void SendPostedRequests();
