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
/* Above the parser's code (below), for the parse (KCOMMAND.COM's goes 192
   bytes deep, its calls counted from the code) and the interrupts that
   land meanwhile. */
PARSE_ROOM = 512;

SECTIONS
{
  __psp = 0;  /* the PSP, at offset 0 of the program's segment */
  . = 0x100;
  /* Code named command_line_parser runs once, before the command, while
     the stack is shallow: it lies in the stack's far end, which the
     command's deeper calls then overwrite, and the stack grows where the
     parser and PARSE_ROOM need more than STACK_SIZE. Objects named
     after_parse, which only the command uses, lie over that code too,
     below the STACK_SIZE that the command has; nothing zeroes them. Taken
     before .text and .bss, as the title screen below. */
  OVERLAY __stack_bottom : AT (__stack_bottom) {
    .parse_once {
      __parser_start = .;
      *(.text.*command_line_parser* .rodata.*command_line_parser*)
      __parser_end = .;
    }
    .after_parse { *(.bss.*after_parse*) }
  }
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
  /* At its own load address: the overlay and the title screen lie above. */
  .text 0x100 : AT (0x100) {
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
  }
  __stack_top = __stack_bottom + (SIZEOF(.parse_once) == 0 ? STACK_SIZE :
    ALIGN(MAX(STACK_SIZE, SIZEOF(.parse_once) + PARSE_ROOM), 16));
  /* Paragraphs from the PSP to the end of the stack and of the scratch
     objects: what the program needs of its memory block; and to the end
     of the stack: what it keeps while a child runs. */
  __image_paragraphs = (__bss_end + 15) / 16;
  __kept_paragraphs = (__stack_top + 15) / 16;
  /* What the start-up code zeroes: all but the parser's code. */
  __bss_size = __parser_start - __bss_start;
  __stack_size = __stack_top - __parser_end;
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
ASSERT(SIZEOF(.after_parse) == 0 || (SIZEOF(.parse_once) >= SIZEOF(.after_parse)
       && __stack_top - __stack_bottom - SIZEOF(.after_parse) >= STACK_SIZE),
       "the objects named after_parse must lie over the parser, below the stack")
ASSERT(__bss_end <= 0xFFF0, "the program does not fit in one 64 KiB segment")
