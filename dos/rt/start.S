// The entry of a .COM program: DOS has loaded the file at offset 0x100 of
// one segment (CS = DS = ES = SS) and set SP to its top. The compiler's
// code addresses with 32-bit registers, so the upper half of ESP is
// cleared; the data the file does not hold (.bss) is cleared; then the
// program's start (dos_start, program.cpp) runs and never returns.
    .code16
    .section .start, "ax"
    .globl _start
_start:
    movzwl %sp, %esp
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    xorl %ebp, %ebp
    calll dos_start
1:  hlt
    jmp 1b

// Ctrl-Break (int 0x1B, from the keyboard's interrupt) and Ctrl-C (int
// 0x23, from DOS): the flag is set and the program sees it at its next key
// wait or pause, then gives the screen back and ends. DS is not ours here,
// so the flag is reached through CS.
    .text
    .globl dos_break_handler
dos_break_handler:
    movb $1, %cs:dos_break_flag
    iret

// A critical error (int 0x24: no disk in the drive, a drive that does not
// answer): the call fails (AL = 3) instead of DOS asking "Abort, Retry,
// Fail?" over the screen.
    .globl dos_critical_handler
dos_critical_handler:
    movb $3, %al
    iret

    .bss
    .globl dos_break_flag
dos_break_flag:
    .byte 0

// dos_int_NN(Regs* r): interrupt 0xNN with AX, BX, CX, DX, SI and DI from
// the record (dos_io.h), and afterwards the same registers, ES, the carry
// and the zero flag written back into it. The compiler's registers EBX,
// ESI, EDI and EBP are kept, and so is ES.
    .macro INTR n
    .text
    .globl dos_int_\n
dos_int_\n:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    movl 22(%esp), %ebp
    pushl %ebp
    movw 0(%ebp), %ax
    movw 2(%ebp), %bx
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    int $0x\n
    popl %ebp
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    movw %si, 8(%ebp)
    movw %di, 10(%ebp)
    movw %es, 12(%ebp)
    setc 14(%ebp)
    setz 15(%ebp)
    popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .endm

    INTR 10
    INTR 11
    INTR 12
    INTR 16
    INTR 21
    INTR 2f
