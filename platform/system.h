// What the core needs from the operating system besides the editor link.
#pragma once

#include <stdint.h>

// The program's environment as NAME=value texts, ending with a null entry.
const char* const* ProgramEnvironment();

// Runs a command text through the command interpreter and waits for it; the
// command's own status is not reported.
void RunCommandText(const char* command);

// The longest command text that RunCommandText takes. DOS hands the
// interpreter " /c " and the text in a command tail of at most 125
// characters; elsewhere the limit is the core's command-line buffer.
#ifdef KORVO_TARGET_DOS
constexpr uint16_t CommandCapacity = 121;
#else
constexpr uint16_t CommandCapacity = 255;
#endif

// Writes a text held in code page 932 to standard output, converted to what
// the output expects.
void WriteConsoleText(const char* text);

// Ends the program with status.
[[noreturn]] void ExitProgram(int status);

// A text file read line by line, CR LF reaching the reader as LF.
struct TextStream;

// Opens path for reading, or returns a null pointer. Where other users can
// plant links, a symbolic link is not followed.
TextStream* OpenTextForReading(const char* path);
// Reads at most capacity - 1 bytes, stopping after the first LF; the buffer
// is always terminated. Returns 0 when nothing could be read.
int ReadTextLine(char* buffer, int capacity, TextStream* stream);
// True once a read ran into the end of the file.
bool TextAtEnd(TextStream* stream);
void CloseText(TextStream* stream);

// Where other users can write to the result file's directory: true when
// path is absent, or names a regular file of this user (not a symbolic
// link) that the run may append to.
bool ResultFileIsSafe(const char* path);
// As above, and creates the file (private to the user) when it is absent,
// so that the command interpreter only ever appends to a file made here.
bool PrepareResultFile(const char* path);

// Text that makes the shell take text as one word; false when it does not
// fit capacity.
bool QuoteForCommand(char* destination, uint16_t capacity, const char* text);

// The separator that the program puts between a directory and a file name.
extern const char DirectorySeparator;
