// The INT 21h call of the DOS build, for DOS's own services and the editor's
// alike. It is written out in assembly because it must load DS and ES, which
// the compiler holds equal to SS everywhere else, and must load all six
// general registers at once.
#include "platform/dos/dos.h"

// Block offsets: AX 0, BX 2, CX 4, DX 6, SI 8, DI 10, carry 12, ES 14,
// CS 16, SS 18, DS 20. BP-based addresses use SS, which stays the program's
// segment while DS holds the block's value.
asm(R"(
    .pushsection .text.DosInterrupt21,"ax",@progbits
    .globl DosInterrupt21
DosInterrupt21:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp
    pushl %ebp
    movw 14(%ebp), %es
    movw 2(%ebp), %bx
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    movw 0(%ebp), %ax
    movw 20(%ebp), %ds
    int $0x21
    pushfw
    pushw %ds
    pushw %ss
    popw %ds
    movl 4(%esp), %ebp
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    movw %si, 8(%ebp)
    movw %di, 10(%ebp)
    movw %es, 14(%ebp)
    popw %ax
    movw %ax, 20(%ebp)
    popw %ax
    andw $1, %ax
    movw %ax, 12(%ebp)
    popl %ebp
    pushw %ds
    popw %es
    cld
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .popsection
)");

uint16_t ProgramSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

RegisterBlock DosRequest(uint16_t ax) {
  RegisterBlock regs{};
  regs.ax = ax;
  regs.es = regs.ds = ProgramSegment();
  return regs;
}

bool CallDos(RegisterBlock& regs) {
  DosInterrupt21(&regs);
  return regs.carry == 0;
}

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "b"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

uint16_t PspWord(uint16_t offset) {
  return static_cast<uint16_t>(ReadFarByte(ProgramSegment(), offset) |
                               ReadFarByte(ProgramSegment(), static_cast<uint16_t>(offset + 1)) << 8);
}

void WriteHandle(uint16_t handle, const char* data, uint16_t length) {
  RegisterBlock regs = DosRequest(0x4000);
  regs.bx = handle;
  regs.cx = length;
  regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
  CallDos(regs);
}
