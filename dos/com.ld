/* A .COM program: one segment, loaded at offset 0x100 behind the PSP. The
   file holds the code and the data; .bss lies behind the file's end and is
   cleared by start.S. Static constructors run from dos_start. */
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __end = .;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) }
}
