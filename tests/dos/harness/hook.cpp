// The editor's INT 21h hook. AX = 20CAh is a request to the editor: its
// registers go to RelayRequest (harness.cpp) on a stack of our own, and the
// answer comes back in every register of the block, CF included. Every
// other call goes on to the vector that was there before.
//
// Assembly, since it must switch stacks and segments, which the compiler
// holds fixed everywhere else.
// Plain .code16 inside, not the compiler's .code16gcc: iret and the far
// jump must keep their 16-bit forms.
asm(R"(
        .code16
    .pushsection .text.Int21Hook,"ax",@progbits
        .globl  Int21Hook
Int21Hook:
        cmpw    $0x20CA, %ax
        je      1f
        ljmp    *%cs:OldInt21
1:
        movw    %sp, %cs:CallerSp
        movw    %ss, %cs:CallerSs
        movw    %ax, %cs:RequestRegs+0
        movw    %bx, %cs:RequestRegs+2
        movw    %cx, %cs:RequestRegs+4
        movw    %dx, %cs:RequestRegs+6
        movw    %si, %cs:RequestRegs+8
        movw    %di, %cs:RequestRegs+10
        movw    %es, %cs:RequestRegs+14
        movw    %ss, %cs:RequestRegs+18
        movw    %ds, %cs:RequestRegs+20
        pushw   %bp
        movw    %sp, %bp
        movw    4(%bp), %ax             # the caller's CS in the iret frame
        movw    %ax, %cs:RequestRegs+16
        movw    6(%bp), %ax             # its flags: the carry word
        andw    $1, %ax
        movw    %ax, %cs:RequestRegs+12
        popw    %bp
        movw    %cs, %ax
        cli
        movw    %ax, %ss
        movl    $HookStackTop, %esp
        sti
        movw    %ax, %ds
        movw    %ax, %es
        pushal                          # the caller's 32-bit halves too
        cld
        calll   RelayRequest
        popal
        movw    %cs:RequestRegs+0, %ax
        movw    %cs:RequestRegs+2, %bx
        movw    %cs:RequestRegs+4, %cx
        movw    %cs:RequestRegs+6, %dx
        movw    %cs:RequestRegs+8, %si
        movw    %cs:RequestRegs+10, %di
        cli
        movw    %cs:CallerSs, %ss
        movw    %cs:CallerSp, %sp
        sti
        pushw   %bp
        movw    %sp, %bp
        andw    $0xFFFE, 6(%bp)
        testw   $1, %cs:RequestRegs+12
        jz      2f
        orw     $1, 6(%bp)
2:
        popw    %bp
        movw    %cs:RequestRegs+14, %es
        movw    %cs:RequestRegs+20, %ds
        iret
        .popsection

        .pushsection .bss
        .balign 2
CallerSp:       .skip 2
CallerSs:       .skip 2
        .balign 16
HookStack:      .skip 2048
HookStackTop:
        .popsection

        .code16gcc
)");
