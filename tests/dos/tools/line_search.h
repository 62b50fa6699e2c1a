// The search of the DOS search tools: every line of a file that holds the
// word, as "NAME LINE: TEXT" on standard output.
#pragma once

// False when the file cannot be read; tool names the complaint on
// standard error.
bool SearchFile(const char* tool, const char* word, const char* name);
