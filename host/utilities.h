// The program's own routines on top of the editor services: messages, the
// two prompts, opening a file and selecting a slot (finding one is
// open_files.h's).
#pragma once

#include <stdint.h>

// Slot i (0 to 31) of the editor's open files is named by the i-th letter.
extern const char SlotLetters[33];

// Message kinds.
constexpr uint16_t kFailure = 0;  // stays on the message line
constexpr uint16_t kNotice = 1;   // held for the pause, then the screen is restored

// Answers of OpenInHost.
constexpr uint16_t kOpened = 0;
constexpr uint16_t kNotOpened = 2;
constexpr uint16_t kOpenFault = 32;

// Status with which the program ends on a string-input answer it cannot use.
constexpr int kInputFaultStatus = 33;

// Upper-cases the ASCII letters a to z in place; no other byte changes. In
// code page 932 the second byte of a character is no letter: ヂ (83h 61h)
// stays ヂ, and is not made ア (83h 41h), which is another file's name.
void UpperCaseAscii(char* text);

// Whether text begins with a double-byte character of code page 932: a lead
// byte (81h-9Fh, E0h-FCh) and a second byte (40h-7Eh, 80h-FCh).
bool BeginsDoubleByte(const char* text);

// Formats a message into an 80-byte buffer and shows it; a notice with a
// pause is held that long and then the screen is restored.
void ShowMessage(uint16_t kind, uint16_t pause, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same for a text already made (of at most 79 bytes).
void ShowText(uint16_t kind, uint16_t pause, const char* text);

// Reads a text on the message line into destination (at most 128 bytes).
// Returns 0 or 1 (a text, possibly empty) or -1 (cancelled); any other
// answer ends the program with status 33.
int16_t AskString(char* destination, uint16_t capacity, const char* prompt, uint16_t kind);

// Where a prompt's text came from: what the user typed is a command line of
// the user's own; what the editor offered is data that must stay one word.
enum class Source { kTyped, kEditor };

// Fills buffer with a non-empty search word, or ends the program (status 0).
Source AskSearchWord(char* buffer, uint16_t capacity);

// Fills buffer with the file specification (the current file's name when
// the answer is empty), or ends the program (status 0).
Source AskSearchFiles(char* buffer, uint16_t capacity);

// Opens path in the editor. Returns kOpened, kNotOpened (answer 2 without
// retry) or kOpenFault (reported on the message line).
uint16_t OpenInHost(uint16_t mode, uint16_t retry, const char* path);

// The command that makes slot index the current file; send it at once.
extern char MacroText[80];
char* SelectSlot(uint16_t index);
