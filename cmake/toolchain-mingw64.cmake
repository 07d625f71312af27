# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (the
# posix thread model, so std::thread and std::mutex work) and runs the
# results under Wine. The static Tcl, Tk, libzip and GoogleTest come from the
# prefix that scripts/windows-deps.sh prints:
#
#   cmake -S . -B build-win \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#     -DVANTREL_WINDOWS_DEPS="$(scripts/windows-deps.sh)"

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VANTREL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VANTREL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# The prefix of the dependencies. try_compile projects read this file again
# without the cache, so the value is also forwarded to them, and the
# environment is a fallback for callers that cannot pass -D.
set(VANTREL_WINDOWS_DEPS "$ENV{VANTREL_WINDOWS_DEPS}" CACHE PATH
    "Prefix holding the static Windows builds of Tcl, Tk, libzip and GoogleTest")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WINDOWS_DEPS)

# The programs link libstdc++, libgcc and winpthread statically so that the
# executables run without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Host tools (the emulator, code generators) come from the build machine;
# headers, libraries and packages only from the target's folders.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLET})
if(VANTREL_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${VANTREL_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The platform module, read after this file, prefers import libraries
# (.dll.a) over archives; the target's zlib ships both, so name its archive
# (libz.a) explicitly where zlib must be linked statically.

find_program(VANTREL_WINE NAMES wine wine64 wine-stable)
if(VANTREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VANTREL_WINE}")
endif()
