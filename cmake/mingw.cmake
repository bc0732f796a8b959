# The cross build for Windows with mingw-w64, shared by the toolchain files of both widths, which
# set CMAKE_SYSTEM_PROCESSOR (i686 or x86_64) first. Programs run under Wine (in a prefix of their
# width: scripts/wine-env.sh 32|64).
#
# VELSUM_THREAD_MODEL picks the compilers' thread model. `posix` (the default) has std::mutex and
# std::thread, which GoogleTest and the tests need, but links winpthreads, which imports
# functions that Windows XP lacks (GetTickCount64). `win32` lacks std::mutex but needs nothing
# beyond XP; the plugin DLLs are built with it (cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VELSUM_THREAD_MODEL)
  set(VELSUM_THREAD_MODEL posix)
endif()
# The try-compile projects read this file again and must pick the same compilers.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELSUM_THREAD_MODEL)
set(VELSUM_MINGW ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${VELSUM_MINGW}-gcc-${VELSUM_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${VELSUM_MINGW}-g++-${VELSUM_THREAD_MODEL})
set(CMAKE_RC_COMPILER ${VELSUM_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VELSUM_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
