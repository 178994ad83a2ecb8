/* A module that is nothing but resources: the one output section is .rsrc,
   everything else the toolchain would add (constructor lists, import tables)
   is dropped. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .rsrc __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    *(.rsrc)
    *(SORT(.rsrc$*))
  }
  /DISCARD/ : { *(*) }
}
