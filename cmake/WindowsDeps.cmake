# The libraries of the Windows build, all linked statically so that the
# programs and the DLL import system DLLs only: zlib from Debian's MinGW
# package, liblzma and Boost.Program_options built by
# scripts/windows-deps.sh, GoogleTest compiled here from Debian's sources.
# MD5 is the system's (CryptoAPI), the LZMA decoder the SDK's (gazetfmt/).
# Where scripts/windows-deps.sh puts liblzma and Boost.Program_options: the
# script names the folder of its recipe (and honours GAZET_WINDOWS_DEPS_DIR).
execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh" --prefix
                OUTPUT_VARIABLE GAZET_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh")
set(GAZET_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to compile")

function(gazet_static_import target library)
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "${library} is missing: run scripts/windows-deps.sh")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${library}")
endfunction()

gazet_static_import(Boost::program_options "${GAZET_WINDOWS_DEPS}/lib/libboost_program_options.a")
target_include_directories(Boost::program_options SYSTEM INTERFACE "${GAZET_WINDOWS_DEPS}/include")
gazet_static_import(LibLZMA::LibLZMA "${GAZET_WINDOWS_DEPS}/lib/liblzma.a")
target_include_directories(LibLZMA::LibLZMA SYSTEM INTERFACE "${GAZET_WINDOWS_DEPS}/include")
# Declarations without dllimport.
target_compile_definitions(LibLZMA::LibLZMA INTERFACE LZMA_API_STATIC)

find_library(GAZET_ZLIB_ARCHIVE libz.a REQUIRED)
gazet_static_import(ZLIB::ZLIB "${GAZET_ZLIB_ARCHIVE}")

find_package(Threads REQUIRED)
if(GAZET_BUILD_TESTS)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${GAZET_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

# localtime_r and the other reentrant POSIX functions of MinGW's headers.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# libstdc++, libgcc and winpthread go inside each program and the DLL; what
# a program does not reach is left out.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static -Wl,--gc-sections)
# The linker is lld (Debian's lld), in place of GNU ld. GNU ld keeps every
# unwind table (.eh_frame) whole, and a table names each function of its
# object, so its --gc-sections kept nearly everything the archives gave.
# lld drops what nothing reaches together with its unwind entry: GCC gives
# the entry of a template or inline function, where most of libstdc++'s and
# Boost's code lies, a section of its own, which lld ties to the function.
# The compiler driver is pointed at lld through a specs file: Debian's GCC
# always takes GNU ld for -fuse-ld=lld. lld takes no GCC linker plugin,
# which nothing here needs (no link-time optimization).
find_program(GAZET_LLD ld.lld REQUIRED)
file(WRITE "${CMAKE_BINARY_DIR}/lld.specs" "*linker:\n${GAZET_LLD}\n")
add_link_options("-specs=${CMAKE_BINARY_DIR}/lld.specs" -fno-use-linker-plugin)
# The DLL alone goes back to GNU ld (a later -specs overrides the linker):
# it has no unwind tables, and lld's --gc-sections drops only COMDAT
# sections, which GCC makes of inline and template functions but not of
# the others, so lld kept every function of each object the DLL used.
set(GAZET_GNU_LD_SPECS "${CMAKE_BINARY_DIR}/gnu-ld.specs")
file(WRITE "${GAZET_GNU_LD_SPECS}" "*linker:\ncollect2\n")
