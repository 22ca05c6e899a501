# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread and std::mutex need), statically linked so that the
# programs need no mingw DLL beside them.
#
# SV_WINDOWS_DEPS names the folder scripts/build-windows-deps filled (libcurl,
# JsonCpp, GoogleTest built for Windows); it is searched before the mingw root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SV_MINGW_TRIPLE}-windres)

# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SV_WINDOWS_DEPS)
if(NOT SV_WINDOWS_DEPS AND DEFINED ENV{SV_WINDOWS_DEPS})
  set(SV_WINDOWS_DEPS $ENV{SV_WINDOWS_DEPS})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${SV_MINGW_TRIPLE})
if(SV_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${SV_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries first: libz.a rather than the import library of zlib1.dll.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib .dll.a)

# No libgcc, libstdc++ or winpthread DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

