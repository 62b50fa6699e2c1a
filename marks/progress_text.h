// The progress line that a marking pass shows for every hit.
#pragma once

#include <stdint.h>

// A message's buffer: the message line shows 79 bytes, and the NUL.
constexpr unsigned kProgressTextBytes = 80;

// Writes the line exactly as "%s%s Now marking... [%-12s]:(%.5d)" formats
// TitleText, VersionText, name and line, cut at 79 bytes. Built by hand:
// through the C library's formatter it cost more than all of the hit's
// requests to the editor.
void FormatProgressText(char (&out)[kProgressTextBytes], const char* name, int16_t line);
