// int 21h AX=4B00h as one small routine: DOS 2.x destroys every register in
// EXEC, so the stack and the caller's registers are saved where the routine
// finds them again through CS.
#include "toolchain/dos/dos.h"

// `used`: only the assembly below reads them.
extern "C" {
[[gnu::used]] uint32_t kestrova_exec_stack;
[[gnu::used]] uint16_t kestrova_exec_stack_segment;
}

asm(R"(
    .text
    .code16
    .globl kestrova_exec
kestrova_exec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl %esp, %cs:kestrova_exec_stack
    movw %ss, %cs:kestrova_exec_stack_segment
    movw %sp, %bp
    movw 24(%bp), %dx
    movw 28(%bp), %bx
    movw $0x4B00, %ax           # int 21h AX=4B00h: load and execute
    int $0x21
    cli
    movw %cs:kestrova_exec_stack_segment, %ss
    movl %cs:kestrova_exec_stack, %esp
    sti
    cld
    jc .Lexec_failed
    xorw %ax, %ax
.Lexec_failed:
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    movzwl %ax, %eax
    retl
    .code16gcc
)");
