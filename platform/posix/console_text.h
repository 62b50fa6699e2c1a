// How the program's texts, held in code page 932, reach a terminal.
#pragma once

#include <string>

// The bytes that show text on a terminal whose locale uses codeset (as
// nl_langinfo(CODESET) names it): the text in that character set when it
// can hold all of it, else in UTF-8, which is what a terminal of today most
// likely shows whatever the locale says. Bytes that are no code page 932
// text are given as they are.
std::string ConsoleBytes(const char* text, const char* codeset);
