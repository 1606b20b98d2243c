# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers, the variant with
# POSIX threads (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Everything is linked statically, so the program and the tests import only the DLLs
# that come with Windows itself. Programs built here are run under wine through
# cmake/wine_run.sh (the cross-compiling emulator CTest and test discovery use).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QBX_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${QBX_MINGW_TRIPLE}-g++-posix)
find_program(CMAKE_C_COMPILER NAMES ${QBX_MINGW_TRIPLE}-gcc-posix)
find_program(CMAKE_RC_COMPILER NAMES ${QBX_MINGW_TRIPLE}-windres)
if(NOT CMAKE_CXX_COMPILER OR NOT CMAKE_C_COMPILER)
  message(FATAL_ERROR "${QBX_MINGW_TRIPLE}-g++-posix not found: install g++-mingw-w64-x86-64-posix")
endif()

# Libraries and headers come from the mingw-w64 tree only, never from the host's
# /usr/include (a host GoogleTest or Google Benchmark must not be picked up); programs
# are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${QBX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: no DLL has to travel beside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)
