// What the core needs from the operating system besides the editor link.
#pragma once

#include <stdint.h>

// The program's environment as NAME=value texts, ending with a null entry.
const char* const* ProgramEnvironment();

// Writes a text held in code page 932 to standard output, converted to what
// the output expects.
void WriteConsoleText(const char* text);

// Ends the program with status (a result file that this run created is
// deleted first, see ReleaseResultFile).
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

// ---- The run's result file
// Where other users and other runs can reach the result file's directory,
// a run claims the path before it touches it, holds the file open from its
// first use to its deletion, has the commands append through what it holds
// and reads back that very file. Where one program runs at a time for one
// user (DOS), the claim always succeeds and the path is used as it is.

enum class ResultPlace : uint8_t {
  kPlaced,   // path names where the file goes
  kTooLong,  // the private directory makes path too long for capacity
  kUnsafe,   // the private directory cannot be made, or is not this user's alone
  kOthers,   // another user made the private directory; path now names it
};

enum class ResultClaim : uint8_t {
  kClaimed,      // this run alone uses the path until ReleaseResultFile
  kInUse,        // another run holds it; nothing was changed
  kUnclaimable,  // the claim cannot be taken; nothing was changed
};
// Where runs can meet, the claim is a lock on a file that stays beside the
// result file (made when absent, never deleted) and that only this user
// can open; nothing else is changed.
ResultClaim ClaimResultFile(const char* path);

// The drop step: deletes the file at path when it is a regular file or a
// symbolic link (the link, never its target); a directory or anything else
// planted there is left alone.
void DropResultFile(const char* path);

// Takes hold of the result file for the rest of the run: opens it for
// appending (creating it, private to the user, when create is set and it is
// absent) and keeps it only when it is a regular file of this user with one
// link. True when the file is held, or when it is absent and create is not
// set; false when what lies at path cannot be used safely. A file already
// held is kept as it is.
bool HoldResultFile(const char* path, bool create);

// Runs command through the command interpreter and waits for it; its own
// status is not reported. command is the whole command text and ends in the
// redirection to the result file; its first toolLength bytes are the tool's
// part. Where the platform can, the interpreter gets only that part, with
// its standard output appended to the held result file, so that nothing
// resolves the path again; elsewhere the interpreter opens the path itself.
// A shell that knows no double-byte characters gets their second bytes
// protected (see CommandCanCarryTyped).
void RunResultCommand(const char* command, uint16_t toolLength);

// The longest command text that RunResultCommand takes. DOS hands the
// interpreter " /c " and the text in a command tail of at most 125
// characters; elsewhere the limit is the core's command-line buffer.
#ifdef KORVO_TARGET_DOS
constexpr uint16_t CommandCapacity = 121;
#else
constexpr uint16_t CommandCapacity = 255;
#endif

// Where the result file's directory can be written by other users, the
// file goes into a directory of this user's own inside it (made when
// absent), and path, of capacity bytes, is changed to name it there; the
// file's name stays. Before the claim.
//
// Whether path may be handed to the editor: it names the very file this run
// holds (a regular file of this user with one link), or, when the run holds
// none, nothing at all.
#ifdef KORVO_TARGET_DOS
inline ResultPlace PlaceResultFile(char*, uint16_t) { return ResultPlace::kPlaced; }
inline bool ResultFileIntact(const char*) { return true; }
#else
ResultPlace PlaceResultFile(char* path, uint16_t capacity);
bool ResultFileIntact(const char* path);
#endif

// The result file for reading from its start: the very file this run holds
// when path is the one it claimed (null when it holds none: no command made
// it and none was left), else path opened as OpenTextForReading does.
TextStream* OpenResultForReading(const char* path);

// The run's last step: deletes the held file when path still names it and
// gives up the claim. Should the program end before this, the file is
// deleted only when this run created it.
void ReleaseResultFile(const char* path);

// Text that makes the shell take text as one word; false when it does not
// fit capacity, or when the command interpreter cannot take it as one word.
bool QuoteForCommand(char* destination, uint16_t capacity, const char* text);
// Whether the command interpreter can take text as one word at all,
// whatever room there is (a shell that quotes can take anything).
bool CommandCanCarry(const char* text);

// Whether a text that the person typed reaches the command interpreter as
// the characters typed. Where the interpreter reads bytes that can be the
// second byte of a character, the platform protects them in the editor's
// encoding; a text with bytes 80h-FFh in an encoding it does not know is
// refused. DOS hands on the typed text as it is.
#ifdef KORVO_TARGET_DOS
inline bool CommandCanCarryTyped(const char*) { return true; }
#else
bool CommandCanCarryTyped(const char* text);
#endif

// Whether the editor's texts are in code page 932, where the second byte of
// a character can be an ASCII letter or '\\' and is neither: DOS, and a host
// that names no other encoding.
#ifdef KORVO_TARGET_DOS
inline bool EditorTextInCodePage932() { return true; }
#else
bool EditorTextInCodePage932();
#endif

// The separator that the program puts between a directory and a file name.
extern const char DirectorySeparator;
