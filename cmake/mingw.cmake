# The cross build for Windows with mingw-w64, shared by the toolchain files of both widths, which
# set CMAKE_SYSTEM_PROCESSOR (i686 or x86_64) first. The -posix compilers are used because the
# win32 thread model lacks std::mutex, which GoogleTest needs. Programs run under Wine (in a
# prefix of their width: scripts/wine-env.sh 32|64).
set(CMAKE_SYSTEM_NAME Windows)
set(VELSUM_MINGW ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${VELSUM_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELSUM_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELSUM_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VELSUM_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
