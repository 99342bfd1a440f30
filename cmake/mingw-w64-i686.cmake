# Cross-compiles the stub for 32-bit Windows with mingw-w64, beside the
# 64-bit build (cmake/mingw-w64.cmake), for 32-bit Windows and for users who
# want one package for every Windows:
#   cmake -S . -B build-win32-x86 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#         -DKORVEX_NATIVE_TOOLS=build/tools
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(KORVEX_HOST WIN32 CACHE STRING "The host the stub is built for: POSIX or WIN32")
