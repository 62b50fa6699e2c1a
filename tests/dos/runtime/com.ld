/* One 64 KiB segment, as a .COM gets it: code at 100h after the PSP, then
   data, bss and the stack. The link fails when they would not fit. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  . = ALIGN(16);
  . = . + 0x1000;
  __stack_top = .;
  ASSERT(__stack_top <= 0xFFF0, "program, data and stack do not fit one 64 KiB segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
