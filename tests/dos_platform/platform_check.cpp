// PLATCHK.COM: the DOS platform layer checked from inside DOSBox. Each check
// prints "ok NAME" or "FAIL NAME: why"; the exit status is the number of
// failures. hello-in-dosbox and platform-in-dosbox run it.
//
// For the interrupt it installs its own INT 21h handler for AX = 20CAh,
// which records the registers it is called with and answers with others,
// as an editor would.
#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/far_memory.h"
#include "platform/host_interrupt.h"
#include "platform/system.h"

extern "C" {
// The handler stores by byte offset, with ES at 14 and DS at 20, and reserves 22 bytes, or eleven
// words. A change to RegisterBlock's layout must be made in the assembly too.
extern RegisterBlock HookSeen;  // the registers the handler was called with
// Offset first, then segment, as a far pointer lies in memory.
extern uint16_t HookPrevious[2];
// Entered through INT 21h, never called from C++; only its address is used. It changes CF in the
// FLAGS word that INT pushed, because the return from the interrupt restores the flags from there.
// With BP pushed on top, IP is at 2, CS at 4 and FLAGS at 6 from BP. SI is tested before it is
// incremented, so the answer's CF tells of the request's SI.
void TestHook();
}

// Answers AX = 20CAh with every general register of the request plus one,
// ES and DS swapped, and CF set exactly when SI was odd; passes every
// other call on to DOS. It reaches its data through CS, since DS is the
// caller's choice.
asm(R"(
    .pushsection .text.TestHook,"ax",@progbits
    .globl TestHook
TestHook:
    cmpw $0x20CA, %ax
    je 1f
    .byte 0x2e, 0xff, 0x2e
    .word HookPrevious
1:  movw %ax, %cs:HookSeen+0
    movw %bx, %cs:HookSeen+2
    movw %cx, %cs:HookSeen+4
    movw %dx, %cs:HookSeen+6
    movw %si, %cs:HookSeen+8
    movw %di, %cs:HookSeen+10
    movw %es, %cs:HookSeen+14
    movw %ds, %cs:HookSeen+20
    incw %ax
    incw %bx
    incw %cx
    incw %dx
    incw %di
    pushw %bp
    movw %sp, %bp
    andw $0xFFFE, 6(%bp)
    testw $1, %si
    jz 2f
    orw $1, 6(%bp)
2:  popw %bp
    incw %si
    pushw %es
    pushw %ds
    popw %es
    popw %ds
    .byte 0xcf
    .popsection
    .pushsection .data.TestHook,"aw",@progbits
    .globl HookSeen, HookPrevious
HookSeen: .fill 22, 1, 0
HookPrevious: .word 0, 0
    .popsection
)");

namespace {

// Counted by Check and returned from main as the exit status.
int Failures = 0;

void Check(bool passed, const char* name, const char* why = "") {
  char line[200];
  if (passed)
    snprintf(line, sizeof line, "ok %s\n", name);
  else
    snprintf(line, sizeof line, "FAIL %s: %s\n", name, why);
  WriteConsoleText(line);
  if (!passed) ++Failures;
}

// The library has no strcmp: the program needs none.
int Same(const char* left, const char* right) {
  // The lengths are compared first, so memcmp never reads past the shorter text. The result is 0
  // for equal texts, as with strcmp, but otherwise 1 with no order in it.
  size_t length = strlen(left);
  return length == strlen(right) && memcmp(left, right, length) == 0 ? 0 : 1;
}

uint16_t Near(const void* data) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data)); }

// Function 35h returns the current vector in ES:BX, and 25h sets a new one from DS:DX. The old
// vector must be stored before the new one is set, since from then on the handler passes all other
// DOS calls through HookPrevious, those of Check's output included.
void InstallHook() {
  RegisterBlock regs = DosRequest(0x3521);
  CallDos(regs);
  HookPrevious[0] = regs.bx;
  HookPrevious[1] = regs.es;
  regs = DosRequest(0x2521);
  regs.dx = Near(reinterpret_cast<const void*>(&TestHook));
  CallDos(regs);
}

void RemoveHook() {
  RegisterBlock regs = DosRequest(0x2521);
  // The old handler lies in another segment, so DS must be given along with DX.
  regs.ds = HookPrevious[1];
  regs.dx = HookPrevious[0];
  CallDos(regs);
}

void CheckInterrupt() {
  InstallHook();
  uint16_t own = ProgramSegment();
  // The values differ from each other, so two registers exchanged on the way would show. SI is
  // odd, which makes the handler answer with CF set.
  RegisterBlock regs{0x20CA, 0x0304, 0x594D, 0x1234, 0x0101, 0x4321, 0, 0xB800, 0, 0, own};
  RaiseHostInterrupt(regs);
  char why[120];
  snprintf(why, sizeof why, "seen %u %u %u %u %u %u es %u ds %u", HookSeen.ax, HookSeen.bx, HookSeen.cx,
           HookSeen.dx, HookSeen.si, HookSeen.di, HookSeen.es, HookSeen.ds);
  Check(HookSeen.ax == 0x20CA && HookSeen.bx == 0x0304 && HookSeen.cx == 0x594D && HookSeen.dx == 0x1234 &&
            HookSeen.si == 0x0101 && HookSeen.di == 0x4321 && HookSeen.es == 0xB800 && HookSeen.ds == own,
        "interrupt: every register of the block reaches the handler", why);
  snprintf(why, sizeof why, "back %u %u %u %u %u %u carry %u es %u ds %u", regs.ax, regs.bx, regs.cx, regs.dx,
           regs.si, regs.di, regs.carry, regs.es, regs.ds);
  // Each general register comes back one higher, such as 20CBh for 20CAh. ES and DS come back
  // exchanged, so ES now holds the program's segment and DS holds B800h.
  Check(regs.ax == 0x20CB && regs.bx == 0x0305 && regs.cx == 0x594E && regs.dx == 0x1235 && regs.si == 0x0102 &&
            regs.di == 0x4322 && regs.carry == 1 && regs.es == own && regs.ds == 0xB800,
        "interrupt: the answer's registers, CF, ES and DS come back", why);

  // A DS that is not the program's own is loaded for the call and the
  // program's data is still reached afterwards.
  regs = RegisterBlock{0x20CA, 0, 0, 0, 0x0100, 0, 0, 0x1000, 0, 0, 0x2000};
  RaiseHostInterrupt(regs);
  Check(HookSeen.ds == 0x2000 && HookSeen.es == 0x1000 && regs.carry == 0 && regs.ds == 0x1000 &&
            regs.es == 0x2000,
        "interrupt: a foreign DS is loaded, CF clear reads 0");
  // The vector must be restored before the program ends, or INT 21h would lead into memory that
  // DOS has given back. The check below also needs DOS itself to answer.
  RemoveHook();

  // CX carries 594Dh in the request, and the answer must not show it in AX.
  regs = RegisterBlock{0x20CA, 0, 0x594D, 0, 0, 0, 0, 0, 0, 0, 0};
  RaiseHostInterrupt(regs);
  Check(regs.ax != 0x594D, "interrupt: without an editor DOS gives no signature");
}

void CheckFarMemory() {
  static char text[] = "C:\\SRC\\MAIN.C";
  FarAddress address = FarForEditorRead(text, sizeof text);
  Check(address.segment == ProgramSegment() && address.offset == Near(text), "far: own segment and offset");
  char copy[8];
  // The buffer holds 7 characters and the NUL, so the copy stops at "C:\SRC\" while the result
  // still counts all 13. A caller can tell a cut copy by a length not below its room.
  uint16_t length = CopyFarText(copy, sizeof copy, address);
  Check(length == 13 && Same(copy, "C:\\SRC\\") == 0, "far: a cut copy gives the whole length");
  // The environment block lies in a segment of its own.
  FarAddress environment{PspWord(0x2C), 0};
  // The PSP word at 2Ch is the environment's segment, and offset 0 there is the first variable, so
  // the far copy must equal the first entry of ProgramEnvironment.
  char first[256];
  length = CopyFarText(first, sizeof first, environment);
  Check(length > 0 && Same(first, ProgramEnvironment()[0]) == 0, "far: reads another segment", first);
  // In real mode 0:0 is readable memory, the interrupt vector table, so a null address has to be
  // recognised by its value; reading it would give garbage, not a fault.
  length = CopyFarText(first, sizeof first, FarAddress{0, 0});
  Check(length == 0 && first[0] == '\0', "far: a null address reads as an empty text");
}

// Returns a pointer into the environment entry, or null when the name is absent. The '=' must
// follow directly, so looking for KCHK1 does not stop at an entry for KCHK10. Case counts.
const char* Lookup(const char* name) {
  size_t length = strlen(name);
  for (const char* const* entry = ProgramEnvironment(); *entry; ++entry)
    if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  return nullptr;
}

// platform-in-dosbox sets KCHK1 to KCHK9, each 100 characters long, and
// KCHKLAST; none may go missing.
void CheckEnvironment() {
  int found = 0;
  char name[8];
  for (int i = 1; i <= 9; ++i) {
    snprintf(name, sizeof name, "KCHK%d", i);
    const char* value = Lookup(name);
    // Each value has to begin with the digit of its own name, so a value found under the wrong
    // name is not counted, nor is one that was cut short.
    if (value && strlen(value) == 100 && value[0] == '0' + i) ++found;
  }
  const char* last = Lookup("KCHKLAST");
  Check(found == 9 && last && Same(last, "end") == 0, "environment: every variable, whole");
  Check(Lookup("COMSPEC") != nullptr, "environment: COMSPEC");
}

// Function 3Ch empties a file that already exists, so what an earlier run left behind does not mix
// with the new data. The length is passed apart from the data, as DOS writes bytes and knows no
// terminator.
void WriteFile(const char* path, const char* data, uint16_t length) {
  RegisterBlock regs = DosRequest(0x3C00);
  regs.dx = Near(path);
  CallDos(regs);
  uint16_t handle = regs.ax;
  WriteHandle(handle, data, length);
  regs = DosRequest(0x3E00);
  regs.bx = handle;
  CallDos(regs);
}

// Asks for the file's attributes, which opens nothing and so leaves no handle to close. It is true
// for a directory too.
bool Exists(const char* path) {
  RegisterBlock regs = DosRequest(0x4300);
  regs.dx = Near(path);
  return CallDos(regs);
}

void CheckTextFiles() {
  static const char data[] = "one\r\ntwo\nthree\rfour\r\n\r\nlong line here\r\nlast";
  // The NUL at the end of the array is not written to the file.
  WriteFile("LINES.TXT", data, sizeof data - 1);
  TextStream* stream = OpenTextForReading("LINES.TXT");
  Check(stream != nullptr, "text: opens a file");
  if (!stream) return;
  char all[128] = "", line[8];
  while (ReadTextLine(line, sizeof line, stream) > 0) {
    strcat(all, "[");
    strcat(all, line);
    strcat(all, "]");
  }
  Check(TextAtEnd(stream), "text: at the end after the last line");
  CloseText(stream);
  // Seven characters fit in the 8-byte buffer. "three", a lone CR and "four" form one line, read
  // as "three\rf" and "our\n". "long line here" is exactly two pieces of 7, so its line end comes
  // alone as a third. The last line has no line end and gets none added.
  Check(Same(all, "[one\n][two\n][three\rf][our\n][\n][long li][ne here][\n][last]") == 0,
        "text: CR LF reads as LF, lines cut to the buffer", all);
  // DOS opens device names like files, even with a directory in front, and a read from CON would
  // wait for the keyboard.
  Check(OpenTextForReading("NUL") == nullptr && OpenTextForReading("C:\\CON") == nullptr,
        "text: a device is not read");
  Check(OpenTextForReading("ABSENT.TXT") == nullptr, "text: an absent file gives null");
}

void CheckResultFile() {
  Check(ClaimResultFile("NUL") == ResultClaim::kClaimed, "result file: the claim always holds");
  Check(!HoldResultFile("NUL", false) && !HoldResultFile("CON", true) && !HoldResultFile("C:\\AUX", true),
        "result file: a device is refused");
  Check(OpenResultForReading("NUL") == nullptr, "result file: a device is not read");
  DropResultFile("NUL");
  ReleaseResultFile("NUL");
  Check(!HoldResultFile("C:\\", true), "result file: a directory is refused");

  // The file is claimed and then removed, so the checks below start with it absent whatever an
  // earlier run left on the disk.
  ClaimResultFile("NEW.TMP");
  remove("NEW.TMP");
  // The operands run from left to right: the hold without create must succeed first, and only then
  // is the disk looked at to see that no file was made. Even a missing directory is no failure as
  // long as nothing is to be created.
  Check(HoldResultFile("NEW.TMP", false) && !Exists("NEW.TMP") && HoldResultFile("C:\\NODIR\\NEW.TMP", false),
        "result file: absent is usable and not made without create");
  Check(!HoldResultFile("C:\\NODIR\\NEW.TMP", true), "result file: cannot be made in a missing directory");
  Check(HoldResultFile("NEW.TMP", true) && Exists("NEW.TMP"), "result file: made when absent");
  // This file was made by the hold above, so the release must delete it.
  ReleaseResultFile("NEW.TMP");
  Check(!Exists("NEW.TMP"), "result file: released is deleted");

  WriteFile("OLD.TMP", "kept\r\n", 6);
  ClaimResultFile("OLD.TMP");
  Check(HoldResultFile("OLD.TMP", true), "result file: an existing file is used");
  TextStream* stream = OpenResultForReading("OLD.TMP");
  char line[16] = "";
  if (stream) {
    ReadTextLine(line, sizeof line, stream);
    CloseText(stream);
  }
  // If the file could not be opened, line is still empty and the check fails here instead of
  // reading through a null stream.
  Check(Same(line, "kept\n") == 0, "result file: holding keeps what it holds");
  DropResultFile("OLD.TMP");
  Check(!Exists("OLD.TMP"), "result file: the drop step deletes it");
  // Follows the drop, so the release meets a file that is already gone.
  ReleaseResultFile("OLD.TMP");

  WriteFile("GONE.TMP", "x", 1);
  // The order matters: the first remove deletes the file, Exists confirms it, and the second must
  // then return -1.
  Check(remove("GONE.TMP") == 0 && !Exists("GONE.TMP") && remove("GONE.TMP") == -1,
        "remove: deletes, and fails on an absent file");
}

// A run that ends early (ExitProgram before ReleaseResultFile) deletes the
// result file only when it made it. platform-in-dosbox looks at the disk
// afterwards.
int EndEarly(const char* path) {
  ClaimResultFile(path);
  HoldResultFile(path, true);
  // Exists is evaluated before ExitProgram starts, so the status tells whether the file was there
  // during the run, not what is left after the exit. Control does not come back, hence no return
  // statement.
  ExitProgram(Exists(path) ? 0 : 1);
}

// Through COMSPEC /c: the longest command that fits the tail runs whole.
void CheckCommands() {
  remove("RAN.TXT");
  // The number is the length of the command without its redirection: "echo ran" is 8 characters.
  RunResultCommand("echo ran>> RAN.TXT", 8);
  Check(Exists("RAN.TXT"), "command: runs through COMSPEC /c");
  remove("RAN.TXT");

  char command[CommandCapacity + 2];
  strcpy(command, "echo ");
  while (strlen(command) < CommandCapacity - strlen(">> LONG.TXT") - 1) strcat(command, "x");
  // The loop stops at CommandCapacity - 12 characters; 'y' and the 11 of ">> LONG.TXT" then fill
  // the command to exactly CommandCapacity. The 'y' marks the end of the echoed text, so its
  // return shows that nothing was cut off.
  strcat(command, "y>> LONG.TXT");
  remove("LONG.TXT");
  RunResultCommand(command, static_cast<uint16_t>(strlen(command) - strlen(">> LONG.TXT")));
  TextStream* stream = OpenTextForReading("LONG.TXT");
  char line[160] = "";
  if (stream) {
    ReadTextLine(line, sizeof line, stream);
    CloseText(stream);
  }
  char why[64];
  snprintf(why, sizeof why, "%u characters, read back %u", unsigned(strlen(command)), unsigned(strlen(line)));
  // What is read back is the command less "echo " (5) and the redirection (11), plus the line feed
  // that ends the line.
  Check(strlen(command) == CommandCapacity && strlen(line) == CommandCapacity - 5 - 11 + 1 &&
            strchr(line, 'y') != nullptr,
        "command: the longest command runs whole", why);
  remove("LONG.TXT");
}

struct QuoteCase {
  const char* text;
  bool taken;
};

void CheckQuoting() {
  static const QuoteCase cases[] = {
      {"MAIN.C", true},  {"C:\\SRC\\*.C", true}, {"foo", true},     {"\x8c\x9f\x8d\xf5", true},
      {"", true},        {"a b", false},         {"a\tb", false},   {"a>b", false},
      {"a<b", false},    {"a|b", false},         {"a\rb", false},   {"x>>C:\\AUTOEXEC.BAT", false},
  };
  bool all = true;
  char out[32];
  for (const QuoteCase& c : cases) {
    bool taken = QuoteForCommand(out, sizeof out, c.text);
    // An accepted text must come out unchanged, and a refused one must leave out empty, so that no
    // part of it can reach a command line.
    all = all && taken == c.taken && (taken ? Same(out, c.text) == 0 : out[0] == '\0');
  }
  Check(all, "quoting: plain words go in as they are, syntax is refused");
  // Four characters need five bytes with the NUL, so capacity 4 must be refused rather than cut.
  Check(!QuoteForCommand(out, 4, "abcd") && QuoteForCommand(out, 5, "abcd"), "quoting: capacity");
}

}  // namespace

// Leaves about 19 KiB free, runs PROGRAM (KORVO.COM, whose file fits but
// whose image does not) and reads what it said.
int RunInTightMemory(const char* program) {
  RegisterBlock regs = DosRequest(0x4800);
  // No block of FFFFh paragraphs can be had, so the call fails on purpose, and DOS then gives the
  // size of the largest free block in BX.
  regs.bx = 0xFFFF;
  CallDos(regs);
  // DOS counts memory in paragraphs of 16 bytes, so 19 KiB is 1216 of them.
  uint16_t largest = regs.bx, keep = 19 * 1024 / 16;
  regs = DosRequest(0x4800);
  regs.bx = static_cast<uint16_t>(largest - keep);
  // The size is tested before DOS is called, so a difference that wrapped below zero is never
  // requested. AX is a block's segment only when this is true.
  bool allocated = largest > keep && CallDos(regs);
  uint16_t block = regs.ax;
  char command[64];
  snprintf(command, sizeof command, "%s>> TIGHT.TXT", program);
  remove("TIGHT.TXT");
  // The length passed covers the program's name alone, without the redirection.
  if (allocated) RunResultCommand(command, static_cast<uint16_t>(strlen(program)));
  if (allocated) {
    regs = DosRequest(0x4900);
    // Function 49h takes the segment of the block to free in ES.
    regs.es = block;
    CallDos(regs);
  }
  TextStream* stream = OpenTextForReading("TIGHT.TXT");
  char line[80] = "";
  if (stream) {
    ReadTextLine(line, sizeof line, stream);
    CloseText(stream);
  }
  Check(allocated && Same(line, "Not enough memory to run\n") == 0,
        "start-up: an image larger than the memory given stops with a message", line);
  return Failures;
}

int main(int argc, char** argv) {
  // The first argument picks a special run, and these runs return before the full set of checks.
  // "tight" and "early" also need a second argument, without which the full set runs.
  if (argc > 2 && Same(argv[1], "tight") == 0) return RunInTightMemory(argv[2]);
  // With COMSPEC naming no program: COMMAND.COM is looked for along PATH.
  if (argc > 1 && Same(argv[1], "fallback") == 0) {
    // Same takes no null, so the variable must be found before its text is compared.
    Check(Lookup("COMSPEC") && Same(Lookup("COMSPEC"), "Z:\\NOPE.COM") == 0, "fallback: COMSPEC names no program");
    CheckCommands();
    return Failures;
  }
  if (argc > 2 && Same(argv[1], "early") == 0) return EndEarly(argv[2]);
  CheckInterrupt();
  CheckFarMemory();
  CheckEnvironment();
  CheckTextFiles();
  CheckResultFile();
  CheckCommands();
  CheckQuoting();
  Check(DirectorySeparator == '\\', "separator");
  return Failures;
}
