// What the DOS search tools and fake compilers share: reading a file line
// by line, and the search printing "NAME LINE: TEXT" for every hit.
#pragma once

#include "platform/system.h"

// The next line without its line end, cut to room - 1 bytes (the rest of
// a longer line is passed over); false at the end of the file.
bool NextLine(TextStream* stream, char* line, int room);

// False when the file cannot be read; tool names the complaint on
// standard error.
bool SearchFile(const char* tool, const char* word, const char* name);

// "TOOL: [ARG] [ARG]..." on standard error: how the command was split.
void NameArguments(const char* tool, int argc, char** argv);
