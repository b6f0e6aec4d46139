// The first bytes of a tool of the DOS tests (a .COM built with clang -m16,
// see CMakeLists.txt): call com_main, then end with exit code 0.
#pragma once

extern "C" void com_main();
asm(".section .start,\"ax\"\n"
    ".globl start\n"
    "start:\n"
    "  calll com_main\n"
    "  movw $0x4c00, %ax\n"
    "  int $0x21\n"
    ".text\n");
