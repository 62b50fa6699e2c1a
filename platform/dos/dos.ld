/* A .COM program: one 64 KiB segment, the image loaded at 100h behind the
   PSP. Code, data, bss and the stack all lie inside it, in that order, and
   the link fails when they would not fit. The start-up copies the
   environment behind __image_end at run time and checks that room itself. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 0x1000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.dos_entry))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Static constructors would never run: the start-up calls none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported in a .COM")
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  .stack (NOLOAD) : ALIGN(4) {
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;
  }
  __image_end = .;
  __image_paragraphs = (__image_end + 15) / 16;
  /* 16 bytes below the segment's end: a 32-bit stack pointer must never
     reach 10000h, where real mode would wrap SP and not ESP. */
  ASSERT(__image_end <= 0xFFF0, "code + data + bss + stack do not fit one 64 KiB segment")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.interp) *(.dynamic) }
}
