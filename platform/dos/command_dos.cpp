// The command interpreter call on DOS: COMSPEC (or COMMAND.COM) is EXECed
// with the tail " /c " and the command text, as the C library's system()
// does there, and waited for. The interpreter's status is not reported.
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/system.h"

// DOS before 4.0 keeps no register over EXEC, not even SS:SP; they are kept
// in the code segment, which is the only one reachable when EXEC returns.
asm(R"(
    .pushsection .text.DosExec,"ax",@progbits
    .globl DosExec
DosExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movw %ss, %cs:exec_saved_ss
    movl %esp, %cs:exec_saved_esp
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:exec_saved_ss, %ss
    movl %cs:exec_saved_esp, %esp
    sti
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    jc 1f
    xorl %eax, %eax
1:  movzwl %ax, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .popsection
    .pushsection .data.DosExec,"aw",@progbits
exec_saved_ss: .word 0
exec_saved_esp: .long 0
    .popsection
)");

namespace {

char ProgramPath[80];
char Tail[128];  // count byte, " /c " and the command, CR
static_assert(1 + 4 + CommandCapacity + 1 <= sizeof Tail, "the command tail holds the longest command");

bool Run(const char* program, ExecBlock& block) {
  return DosExec(program, &block) == 0;
}

// "COMMAND.COM" in the current directory, then in each directory of PATH.
void RunFromPath(ExecBlock& block) {
  if (Run("COMMAND.COM", block)) return;
  const char* path = nullptr;
  for (const char* const* entry = ProgramEnvironment(); *entry; ++entry)
    if (strncmp(*entry, "PATH=", 5) == 0) path = *entry + 5;
  while (path && *path) {
    const char* end = strchr(path, ';');
    size_t length = end ? static_cast<size_t>(end - path) : strlen(path);
    if (length > 0 && length + 13 < sizeof ProgramPath) {
      memcpy(ProgramPath, path, length);
      ProgramPath[length] = '\0';
      if (ProgramPath[length - 1] != '\\') strcat(ProgramPath, "\\");
      strcat(ProgramPath, "COMMAND.COM");
      if (Run(ProgramPath, block)) return;
    }
    path = end ? end + 1 : nullptr;
  }
}

}  // namespace

// COMMAND.COM opens ">> path" itself, so the whole text runs.
void RunResultCommand(const char* command, uint16_t) {
  size_t length = strlen(command);
  // Longer texts would not fit the tail; the core refuses them before this.
  if (length > CommandCapacity) return;
  Tail[0] = static_cast<char>(length + 4);
  memcpy(Tail + 1, " /c ", 4);
  memcpy(Tail + 5, command, length);
  Tail[5 + length] = '\r';

  uint16_t segment = ProgramSegment();
  ExecBlock block{0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(Tail)), segment, 0x5C, segment, 0x6C, segment};
  for (const char* const* entry = ProgramEnvironment(); *entry; ++entry) {
    if (strncmp(*entry, "COMSPEC=", 8) != 0) continue;
    if (Run(*entry + 8, block)) return;
    break;
  }
  RunFromPath(block);
}

// COMMAND.COM has no quoting at all: whatever stands in the text is what it
// splits and redirects. A text from the editor is therefore put in as it is
// when COMMAND.COM would take it as one plain word, and refused otherwise:
// a blank or tab would split it, '<' '>' '|' would redirect or pipe, and a
// control character (CR ends the tail) would cut the command.
bool CommandCanCarry(const char* text) {
  for (const char* c = text; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == ' ' || *c == '<' || *c == '>' || *c == '|' || *c == 0x7F)
      return false;
  return true;
}

bool QuoteForCommand(char* destination, uint16_t capacity, const char* text) {
  size_t length = strlen(text);
  bool plain = length < capacity && CommandCanCarry(text);
  if (capacity > 0) destination[0] = '\0';
  if (plain) memcpy(destination, text, length + 1);
  return plain;
}
