// Start-up code of a .COM program: DOS jumps here, at offset 100h, with
// CS=DS=ES=SS on the PSP and SP at the top of the segment or of memory.
//
// It is plain 16-bit code; the compiled C++ runs in gcc's -m16 mode, which
// pushes 32-bit return addresses, hence calll. ESP is set whole because
// that code addresses the stack through ESP.
#include "toolchain/dos/start.h"

asm(R"(
    .section .text.com_entry, "ax"
    .code16
    .globl _start
_start:
    cld
    # DOS 1.x knows no handles and no exit code: the program ends there at
    # once, without a message. (It knows no AH=30h either, and leaves AL 0.)
    movb $0x30, %ah             # int 21h AH=30h: DOS version, AL major
    int $0x21
    cmpb $2, %al
    jb .Ldos1
    # The memory block must hold the image and its stack: the PSP's word at
    # offset 2 is the first segment beyond the block.
    movw %cs, %ax
    movw 2, %dx
    subw %ax, %dx
    cmpw $__image_paragraphs, %dx
    jb .Lout_of_memory

    # Zeroes the BSS, the stack and the scratch objects; the parser's
    # code at the stack's far end and the unkept code after the stack
    # (com.ld) came with the file.
    xorw %ax, %ax
    movw $__bss_start, %di
    movw $__bss_size, %cx
    rep stosb
    movw $__parser_end, %di
    movw $__stack_size, %cx
    rep stosb
    movw $__scratch_start, %di
    movw $__scratch_size, %cx
    rep stosb
    movl $__stack_top, %esp
    xorl %ebp, %ebp

    movw $__init_array_start, %si
.Lnext_constructor:
    cmpw $__init_array_end, %si
    jae .Lmain
    calll *(%si)
    addw $4, %si
    jmp .Lnext_constructor
.Lmain:
    calll DosMain
    movw $0x4C01, %ax           # int 21h AH=4Ch: end, should DosMain return
    int $0x21

.Ldos1:
    int $0x20                   # int 20h: the end on DOS 1.x
.Lout_of_memory:
    movw $.Lout_of_memory_text, %si
.Lnext_character:
    lodsb
    testb %al, %al
    jz .Lend
    movb %al, %dl
    movb $0x02, %ah             # int 21h AH=02h: console output
    int $0x21
    jmp .Lnext_character
.Lend:
    movw $0x4C01, %ax           # int 21h AH=4Ch: end with exit code 1
    int $0x21
.Lout_of_memory_text:
    .asciz "\r\nOut of memory\r\n"

    .code16gcc
    .text
)");
