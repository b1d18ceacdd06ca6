/* Small model, no relocations: code at offset 0 of its own segment, then
   data, bss and stack at offset 0 of the next paragraph-aligned segment.
   The first 20 bytes of the code segment are the layout record mzwrite reads
   (so no function sits at offset 0 and no function pointer is null), and the
   first bytes of the data segment are kept free for the same reason. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = DEFINED(__stack_size) ? __stack_size : 4096;

SECTIONS
{
  .text 0 : AT(0)
  {
    LONG(0x5A4D364B)         /* "K6MZ" */
    LONG(__code_end)         /* bytes of the code segment */
    LONG(__data_end)         /* bytes of initialised data in the data segment */
    LONG(__stack_top)        /* data + bss + stack: initial SP */
    LONG(_start)             /* initial IP */
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
    __code_end = .;
  }

  .data 0 : AT(LOADADDR(.text) + SIZEOF(.text))
  {
    LONG(0)                  /* offset 0 is never a valid object */
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(2);
    __data_end = .;
  }

  .bss __data_end (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }

  __stack_bottom = __bss_end;
  __stack_top = __bss_end + __stack_size;

  /DISCARD/ :
  {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.* .dtors) *(.group)
  }
}
