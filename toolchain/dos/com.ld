/* Layout of a flat .COM program: DOS loads the file at offset 100h of one
   segment (after the PSP) and jumps to its first byte. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack lives in the image, so that shrinking the memory block to the
   image around EXEC never cuts it off. 1,280 bytes unless the program's
   link sets KESTROVA_STACK_SIZE (KESTROVA.COM: its search run goes about
   430 bytes deep, bench/dos_footprint.sh measures it); what is left is for
   BIOS and hardware interrupts that borrow it. */
STACK_SIZE = DEFINED(KESTROVA_STACK_SIZE) ? KESTROVA_STACK_SIZE : 1280;

SECTIONS
{
  __psp = 0;  /* the PSP, at offset 0 of the program's segment */
  . = 0x100;
  /* Code and data named title_screen are used only by a run that starts
     no command: they lie beyond what a program keeps of its block while a
     child runs, between the stack and the scratch objects, and are loaded
     with the file (the gap before them is zeros in the file). Placed here,
     before .text, so that their input sections are taken first. */
  .unkept __stack_top : {
    __unkept_start = .;
    *(.text.*title_screen* .rodata.*title_screen*)
    __unkept_end = .;
  }
  .text 0x100 : {
    KEEP(*(.text.com_entry))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __file_end = .;
  /* Objects named scratch... are used only between commands: they lie
     beyond what a program keeps of its block while a child runs. Their
     input sections are taken first (the first pattern that matches
     wins), and placed after the stack and the unkept code. */
  .scratch __unkept_end (NOLOAD) : {
    __scratch_start = .;
    *(.bss.*scratch*)
    __bss_end = .;
  }
  .bss __file_end (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;
  }
  /* Paragraphs from the PSP to the end of the stack and of the scratch
     objects: what the program needs of its memory block; and to the end
     of the stack: what it keeps while a child runs. */
  __image_paragraphs = (__bss_end + 15) / 16;
  __kept_paragraphs = (__stack_top + 15) / 16;
  /* What the start-up code zeroes. */
  __bss_size = __stack_top - __bss_start;
  __scratch_size = __bss_end - __scratch_start;
  /* The same need for the packer (com_pack.cpp), whose stub stays within
     it; not part of the image. */
  .com_needs 0 (INFO) : { SHORT(__image_paragraphs) }

  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.gnu.*) *(.debug*)
    *(.fini_array*) *(.dtors*) *(.got*) *(.interp) *(.dynamic)
    *(.rel.*) *(.iplt) *(.igot*)
  }
}

ASSERT(_start == 0x100, "the entry must be the first byte at 100h")
ASSERT(__bss_end <= 0xFFF0, "the program does not fit in one 64 KiB segment")
