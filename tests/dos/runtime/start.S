// Start-up of the test programs: one segment for everything, a stack of our
// own inside it, bss cleared, the memory past the program given back to DOS
// (the harness EXECs a child, which needs it), then main and exit 4Ch with
// main's result as the status.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $__stack_top + 15, %bx
        shrw    $4, %bx
        movb    $0x4A, %ah
        int     $0x21
        xorl    %ebp, %ebp
        calll   main
        movb    $0x4C, %ah
        int     $0x21
