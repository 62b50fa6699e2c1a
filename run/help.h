// What a person who starts the program by hand may ask for: a synopsis of
// the program, or its version.
#pragma once

// The English synopsis that --help writes.
extern const char HelpText[];

// Writes the synopsis for "--help" or the version for "--version" (the
// whole argument, nothing less or more) and returns true; any other
// argument, or none, is no such request and writes nothing.
bool AnswerHelpRequest(const char* argument);
