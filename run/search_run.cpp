#include "run/search_run.h"

#include <stdio.h>
#include <string.h>

#include "common/fixed_texts.h"
#include "common/option_flags.h"
#include "host/open_files.h"
#include "host/services.h"
#include "host/utilities.h"
#include "marks/mark_results.h"
#include "marks/tag_jump.h"
#include "platform/system.h"
#include "run/environment.h"

namespace {

char SearchCommand[32];   // the command prefix: KORVO or a ToolTable row
char ResultPath[64];      // where the result file lies
char SearchWord[128];     // empty in the compiler modes
char FileSpecification[64];
char CommandLine[256];
static_assert(CommandCapacity < sizeof CommandLine, "a command the platform takes fits the buffer");

// What the command text needs besides the buffers: names and words that
// came from the editor go in quoted, what the user typed goes in as typed.
struct CommandParts {
  bool prefixUsable;  // KORVO fitted SearchCommand
  Source wordSource;
  Source filesSource;
};

struct Run {
  CommandParts parts;
  int16_t fileCount;  // files still to run on; one less per command
  int16_t openFiles;  // as the editor reported them, less a dropped result file
  uint16_t slotCursor;
  bool unsafe;        // the result file could not be made safe: run nothing more
  bool refused;       // a command was refused (too long, or not to be carried)
  bool ran;           // a command was handed to the command interpreter
};

bool IsCompilerMode() { return Mode >= 1 && Mode <= 5; }

// Returns false when the path does not fit its buffer: a cut path would put
// the results somewhere else.
bool BuildResultPath() {
  bool whole = true;
  if (EnvLookup(ResultPath, sizeof ResultPath, "TMP", 3, &whole) == 0) {
    strcpy(ResultPath, ResultFileName);
    return true;
  }
  size_t length = strlen(ResultPath);
  bool separated = length > 0 && ResultPath[length - 1] == DirectorySeparator;
  size_t needed = length + (separated ? 0 : 1) + strlen(ResultFileName);
  if (!whole || needed >= sizeof ResultPath) return false;
  if (!separated) {
    ResultPath[length] = DirectorySeparator;
    ResultPath[length + 1] = '\0';
  }
  strcat(ResultPath, ResultFileName);
  return true;
}

// Puts an earlier run's result file away, on disk and in the editor.
void DropOldResults(Run& run) {
  DropResultFile(ResultPath);
  // The earlier result file is the one at this run's path: another
  // editor's or another TMP's _KORVO_.TMP open beside it stays open.
  int16_t count = kFindByName;
  int16_t slot = FindOpenFile(ResultPath, count);
  if (slot == -1) return;
  YMSVC_Macro(SelectSlot(static_cast<uint16_t>(slot)));
  SendSlotCommand("$M04F");
  --run.fileCount;
  --run.openFiles;
}

const char* Quoted(char (&quoted)[256], const char* text, Source source) {
  if (source == Source::kTyped) return text;
  return QuoteForCommand(quoted, sizeof quoted, text) ? quoted : nullptr;
}

// A word from the editor that begins with '-' (the word at the cursor, -r or
// --help) would reach the tool as an option: it goes after "--", which ends
// the options of every tool that keeps to the POSIX conventions.
const char* EndOfOptions(Source source) {
  return source == Source::kEditor && SearchWord[0] == '-' ? "-- " : "";
}

// A name from the editor that begins with '-' would reach the tool as an
// option; with the current directory in front it stays the same file's name.
const char* QuotedFiles(char (&quoted)[256], Source source) {
  if (source == Source::kTyped || FileSpecification[0] != '-') return Quoted(quoted, FileSpecification, source);
  char name[2 + sizeof FileSpecification] = {'.', DirectorySeparator, '\0'};
  strcat(name, FileSpecification);
  return Quoted(quoted, name, source);
}

// A text from the editor that the command interpreter cannot take as one
// word (where it has no quoting) would run as another command, and so would
// a typed one whose characters the platform cannot keep whole: refused.
bool Carried(Run& run, const char* text, Source source) {
  if (source == Source::kTyped ? CommandCanCarryTyped(text) : CommandCanCarry(text)) return true;
  ShowMessage(kFailure, 0, "Cannot hand to the command interpreter, not run [%s]", text);
  run.refused = true;
  return false;
}

// Formats and runs one command. A text that does not fit is never cut into
// another command: it is refused with a message.
void RunCommand(Run& run) {
  --run.fileCount;
  if (!run.parts.prefixUsable) {
    ShowMessage(kFailure, 0, "KORVO is longer than %u characters", unsigned{sizeof SearchCommand - 1});
    run.refused = true;
    return;
  }
  if (!Carried(run, SearchWord, run.parts.wordSource) || !Carried(run, FileSpecification, run.parts.filesSource) ||
      !Carried(run, ResultPath, Source::kEditor))
    return;
  char word[256], files[256], path[256];
  const char* word_text = Quoted(word, SearchWord, run.parts.wordSource);
  const char* files_text = QuotedFiles(files, run.parts.filesSource);
  const char* path_text = Quoted(path, ResultPath, Source::kEditor);
  int length = -1;
  if (word_text && files_text && path_text)
    length = snprintf(CommandLine, sizeof CommandLine, "%s %s%s %s >> %s", SearchCommand,
                      EndOfOptions(run.parts.wordSource), word_text, files_text, path_text);
  if (length < 0 || length > CommandCapacity) {
    CommandLine[0] = '\0';
    ShowMessage(kFailure, 0, "Command longer than %u characters, not run", unsigned{CommandCapacity});
    run.refused = true;
    return;
  }
  // Where the platform holds the result file itself, only the tool's part
  // runs, and its output goes to the held file.
  auto tool_length = static_cast<uint16_t>(length - strlen(" >> ") - strlen(path_text));
  if (!HoldResultFile(ResultPath, true)) {
    run.unsafe = true;
    return;
  }
  RunResultCommand(CommandLine, tool_length);
  run.ran = true;
}

// One pass on the file in the slot at the cursor. Returns false when the
// open files are used up.
bool RunOnNextSlot(Run& run) {
  if (run.slotCursor >= 32 || static_cast<int16_t>(run.slotCursor) >= run.openFiles) return false;
  FileInfo info;
  YMSVC_FInfo(&info, SlotLetters[run.slotCursor++]);
  uint16_t length = CopyFarText(FileSpecification, sizeof FileSpecification, info.name);
  if (length == 0) return false;
  if (strstr(FileSpecification, ResultFileName)) return true;
  if (length >= sizeof FileSpecification) {
    // A cut name would run the tool on another file.
    --run.fileCount;
    ShowMessage(kFailure, 0, "File name too long [%s]", FileSpecification);
    run.refused = true;
    return true;
  }
  RunCommand(run);
  return true;
}

void RunCommands(Run& run) {
  bool per_slot = EachFile == 1 || IsCompilerMode();
  run.parts.filesSource = Source::kEditor;
  do {
    if (per_slot) {
      if (!RunOnNextSlot(run)) break;
    } else {
      run.parts.filesSource = AskSearchFiles(FileSpecification, sizeof FileSpecification);
      RunCommand(run);
    }
  } while (!run.unsafe && EachFile == 1 && run.fileCount != 0 && run.slotCursor < 32);
}

// The run ends as the marking pass would for a result file it cannot open.
uint16_t RefuseResultFile(const char* why, uint16_t status = kResultFileUnreadable) {
  ShowMessage(kFailure, 0, "%s [%s]", why, ResultPath);
  return status;
}

// The editor opens the result file, and walks its copy, by the path: that
// path must still name the file the commands wrote. Something put in its
// place is never handed over.
bool HandOverRefused() { return !ResultFileIntact(ResultPath); }

uint16_t RefuseReplaced() {
  return RefuseResultFile("Result file replaced, not handed over", kResultFileReplaced);
}

void EmptyBuffers() {
  SearchCommand[0] = ResultPath[0] = SearchWord[0] = FileSpecification[0] = CommandLine[0] = '\0';
}

// Everything from the drop step to the walk through the results, while the
// run holds its claim on the result path.
uint16_t RunOnResultFile(Run& run) {
  if (DropOld == 1) DropOldResults(run);
  if (!HoldResultFile(ResultPath, false)) return RefuseResultFile("Result file cannot be used safely");

  if (IsCompilerMode()) {
    SearchCommand[0] = '\0';
    strcpy(SearchCommand, ToolTable[Mode]);
    run.parts.prefixUsable = true;
    YMSVC_Screen(4);
  } else {
    run.parts.wordSource = AskSearchWord(SearchWord, sizeof SearchWord);
  }
  RunCommands(run);
  if (IsCompilerMode()) YMSVC_Screen(1);
  if (run.unsafe) return RefuseResultFile("Result file cannot be used safely");
  // Every command was refused and none ran: the refusal is the run's
  // outcome, and no result file that no command made is opened or read.
  if (run.refused && !run.ran) return kNothingRun;
  if (KeepCurrent != 1 && HandOverRefused()) return RefuseReplaced();

  int16_t return_slot = -1;
  if (MarkLines == 1) {
    int16_t count = kFindCurrent;
    return_slot = FindOpenFile("", count);
  }
  if (KeepCurrent != 1) OpenInHost(2, 1, ResultPath);
  uint16_t result = 0;
  if (MarkLines == 1) {
    result = MarkResults(ResultPath);
    if (return_slot >= 0) YMSVC_Macro(SelectSlot(static_cast<uint16_t>(return_slot)));
  }
  if (KeepCurrent != 1 && TagJump == 1) {
    // The editor's copy came from the path: when the path names another
    // file now, that copy may be the other file's.
    if (HandOverRefused()) return RefuseReplaced();
    TagJumpMode(ResultPath);
  }
  return result;
}

}  // namespace

uint16_t SearchRun() {
  EmptyBuffers();
  ForgetSlotNames();
  Run run{};
  FileInfo info;
  YMSVC_FInfo(&info, kCurrentFileLetter);
  run.fileCount = run.openFiles = info.openCount;

  YMSVC_Msg("Changed file saving...", kNotice);
  YMSVC_Macro("$M06F");
  YMSVC_Screen(1);

  bool whole = true;
  if (EnvLookup(SearchCommand, sizeof SearchCommand, "KORVO", 5, &whole) == 0)
    strcpy(SearchCommand, ToolTable[0]);
  run.parts.prefixUsable = whole;

  ResultPlace place = BuildResultPath() ? PlaceResultFile(ResultPath, sizeof ResultPath) : ResultPlace::kTooLong;
  if (place == ResultPlace::kTooLong) return RefuseResultFile("TMP makes the result path too long");
  if (place == ResultPlace::kUnsafe) return RefuseResultFile("Result file cannot be used safely");
  if (place == ResultPlace::kOthers) return RefuseResultFile("Directory made by another user");
  // A second run on the same path would delete this one's results or mix
  // its own into them: it is refused before it touches anything, and so is
  // a run that cannot take the claim at all.
  ResultClaim claim = ClaimResultFile(ResultPath);
  if (claim == ResultClaim::kInUse) return RefuseResultFile("Result file in use by another run");
  if (claim == ResultClaim::kUnclaimable) return RefuseResultFile("Result file cannot be locked");
  uint16_t result = RunOnResultFile(run);
  ReleaseResultFile(ResultPath);
  return result;
}
