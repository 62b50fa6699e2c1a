// Start-up of a .COM program built by add_dos_com: DOS enters at 100h with
// CS = DS = ES = SS = the PSP's segment. The entry checks that the memory
// DOS gave holds the whole image, sets the stack inside
// the image, clears the bss, fills the stack with a pattern (so that a test
// build can tell how deep it went), copies the environment next to the
// image, gives DOS back the memory past it so that EXEC has room, splits the
// PSP's command tail into arguments, runs main and ends with its status.
#include "platform/dos/startup.h"

#include <string.h>

#include "platform/dos/dos.h"
#include "platform/system.h"

int main(int argc, char** argv);

asm(R"(
    .pushsection .text.dos_entry,"ax",@progbits
    .globl _start
_start:
    # DOS loads a .COM into a block that holds its file; bss and stack
    # come on top. Stop before touching them when the block is too small.
    movw %ds:2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__image_paragraphs, %ax
    jae 1f
    movw $dos_no_room_text, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
1:  cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw $__stack_bottom, %di
    movw $__stack_top, %cx
    subw %di, %cx
    movb $0xA5, %al
    rep stosb
    xorl %ebp, %ebp
    calll DosStart
dos_no_room_text:
    .ascii "Not enough memory to run\r\n$"
    .popsection
)");

extern "C" char __stack_bottom[], __stack_top[], __image_end[];

namespace {

constexpr uint16_t kMaxArguments = 32;
char CommandTail[128];
char* Arguments[kMaxArguments + 1];
const char* const* Environment;

[[noreturn]] void StopAtStart(const char* why) {
  WriteConsoleText(why);
  ExitProgram(1);
}

uint16_t ImageEnd() { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__image_end)); }

// Bytes from the PSP's start to the end of the memory DOS gave the program,
// at most the one segment it can address.
uint32_t MemoryGiven() {
  uint32_t paragraphs = static_cast<uint16_t>(PspWord(2) - ProgramSegment());
  uint32_t bytes = paragraphs * 16;
  return bytes < 0xFFF0 ? bytes : 0xFFF0;
}

// Copies the environment block (NAME=value texts, an empty one at the end,
// then on DOS 3 and later a count and the program's path) into the memory
// right after the image, behind a table of pointers to its entries. The
// copy is sized from the block itself, so no variable is ever left out; an
// environment that will not fit stops the program with a message instead.
const char* CopyEnvironment() {
  uint16_t segment = PspWord(0x2C);
  uint16_t size = 0, entries = 0;
  uint16_t name_start = 0, name_size = 0;
  if (segment != 0) {
    while (ReadFarByte(segment, size) != 0) {
      while (ReadFarByte(segment, size) != 0) {
        if (++size >= 0x8000) StopAtStart("Environment block has no end, not run\n");
      }
      ++size;
      ++entries;
    }
    // Past the closing empty entry: a count, then the path when it is 1.
    uint16_t count = static_cast<uint16_t>(ReadFarByte(segment, static_cast<uint16_t>(size + 1)) |
                                           ReadFarByte(segment, static_cast<uint16_t>(size + 2)) << 8);
    if (count >= 1) {
      name_start = static_cast<uint16_t>(size + 3);
      while (name_size < 128 && ReadFarByte(segment, static_cast<uint16_t>(name_start + name_size)) != 0)
        ++name_size;
    }
  }
  uint32_t table_start = (ImageEnd() + 3u) & ~3u;
  uint32_t text_start = table_start + (entries + 1u) * sizeof(char*);
  uint32_t name_at = text_start + size;
  uint32_t end = name_at + name_size + 1;
  if (end > MemoryGiven()) StopAtStart("Not enough memory for the environment, not run\n");

  const char** table = reinterpret_cast<const char**>(table_start);
  char* text = reinterpret_cast<char*>(text_start);
  uint16_t entry = 0;
  for (uint16_t at = 0; at < size; ++at) {
    text[at] = static_cast<char>(ReadFarByte(segment, at));
    if (at == 0 || text[at - 1] == '\0') table[entry++] = text + at;
  }
  table[entries] = nullptr;
  Environment = table;
  char* name = reinterpret_cast<char*>(name_at);
  for (uint16_t at = 0; at < name_size; ++at)
    name[at] = static_cast<char>(ReadFarByte(segment, static_cast<uint16_t>(name_start + at)));
  name[name_size] = '\0';

  // Keep what is used, give DOS back the rest for the commands' EXEC.
  RegisterBlock regs = DosRequest(0x4A00);
  regs.bx = static_cast<uint16_t>((end + 15) / 16);
  if (!CallDos(regs)) StopAtStart("Memory could not be resized, not run\n");
  return name;
}

// COMMAND.COM hands the tail over as typed; arguments are split at blanks
// and tabs only, as nothing on DOS quotes them.
int SplitCommandTail(const char* program) {
  uint16_t length = ReadFarByte(ProgramSegment(), 0x80);
  if (length > 126) length = 126;
  for (uint16_t at = 0; at < length; ++at) {
    char c = static_cast<char>(ReadFarByte(ProgramSegment(), static_cast<uint16_t>(0x81 + at)));
    if (c == '\r') break;
    CommandTail[at] = c;
  }
  int count = 0;
  Arguments[count++] = const_cast<char*>(program);
  char* c = CommandTail;
  while (count < kMaxArguments) {
    while (*c == ' ' || *c == '\t') *c++ = '\0';
    if (*c == '\0') break;
    Arguments[count++] = c;
    while (*c && *c != ' ' && *c != '\t') ++c;
  }
  Arguments[count] = nullptr;
  return count;
}

}  // namespace

const char* const* ProgramEnvironment() { return Environment; }

uint16_t StackBytesUntouched() {
  uint16_t count = 0;
  for (const char* at = __stack_bottom; at < __stack_top && static_cast<uint8_t>(*at) == 0xA5; ++at)
    ++count;
  return count;
}

uint16_t StackBytesReserved() { return static_cast<uint16_t>(__stack_top - __stack_bottom); }

extern "C" [[noreturn]] void DosStart() {
  const char* program = CopyEnvironment();
  int count = SplitCommandTail(program);
  ExitProgram(main(count, Arguments));
}
