# Cross-compiles for 64-bit Windows, with the libraries that scripts/setup has built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

if(DEFINED ENV{TARSK_CACHE})
    set(tarsk_cache "$ENV{TARSK_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(tarsk_cache "$ENV{XDG_CACHE_HOME}/tarskproxy")
else()
    set(tarsk_cache "$ENV{HOME}/.cache/tarskproxy")
endif()

set(CMAKE_FIND_ROOT_PATH "${tarsk_cache}/mingw" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
