// The built lookup library, carried inside the tool as plain bytes.
    .section .rodata
    .global gazet_embedded_library_begin
    .global gazet_embedded_library_end
    .balign 16
gazet_embedded_library_begin:
    .incbin GAZET_LIBRARY_FILE
gazet_embedded_library_end:
    .section .note.GNU-stack,"",@progbits
