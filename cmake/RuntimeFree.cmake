# The lookup library's hosts are C programs and DLL hosts: the library links
# no C++ runtime. Its code, and what it links from common/ and gazetfmt/, is
# compiled without exceptions and RTTI (header-only facilities such as span,
# string_view, optional and placement new need neither), and the library is
# linked by the C driver, without libstdc++: a use of the runtime that
# creeps back in (a std::string, a new, a throw, a guarded static) fails the
# build instead of loading the runtime into every host.
#
# It is small as well: compiled for size, each function in a section of its
# own that the link drops when nothing calls it, and no unwind tables (no
# exception passes through it). On Linux the few files that loads and
# lookups spend their time in are compiled for speed
# (gazet_runtime_free_fast); the DLL, held to 48 KB with every export,
# stays compiled for size throughout.
function(gazet_runtime_free target)
  if(WIN32)
    # The DLL is held to its size: no code is forced inline
    # (GAZET_SMALL_CODE), and no frame pointer is kept (this target keeps
    # one by default).
    target_compile_definitions(${target} PRIVATE GAZET_SMALL_CODE)
    target_compile_options(${target} PRIVATE -fomit-frame-pointer)
  endif()
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables
    $<$<NOT:$<CONFIG:Debug>>:-Os>)
endfunction()

# Sources of a runtime-free target (in the calling folder) that a load or a
# lookup runs in: compiled for speed after all, except for Windows.
function(gazet_runtime_free_fast)
  if(WIN32)
    return()
  endif()
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O2>)
endfunction()

# The one source whose loop a load spends most of its time in (the table
# build's cut): -O3, whose inlining and unrolling in that loop -O2's do not
# reach; its set-up is marked cold (GAZET_COLD) and stays small. Not for
# Windows, as above.
function(gazet_runtime_free_fastest)
  if(NOT WIN32)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O3>)
  endif()
endfunction()

# For the library's shared object or DLL itself: linked by the C driver,
# the compiler's helpers (64-bit division on 32-bit x86) from libgcc's
# archive rather than a DLL of their own, the sections nothing reaches
# left out.
function(gazet_runtime_free_link target)
  gazet_runtime_free(${target})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE -static-libgcc LINKER:--gc-sections)
endfunction()
