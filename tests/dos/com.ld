/* A .COM program: one segment, loaded at offset 0x100 of it, entry at the
   first byte. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(start)
SECTIONS {
  . = 0x100;
  .text : { *(.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
  _end = .;
  /DISCARD/ : { *(.note*) *(.comment*) *(.eh_frame*) }
}
