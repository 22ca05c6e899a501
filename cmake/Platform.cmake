# Which platform folders a build takes: every library keeps the code that is
# the same everywhere at its top and each platform's own code in posix/ or
# win32/ beneath it; the build compiles the shared files and its own folder.
if(WIN32)
  set(SV_PLATFORM win32)
  set(SV_OTHER_PLATFORM posix)
else()
  set(SV_PLATFORM posix)
  set(SV_OTHER_PLATFORM win32)
endif()

# sv_platform_sources(VAR DIR): every *.cpp under DIR except the other
# platform's folders.
function(sv_platform_sources var dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/${SV_OTHER_PLATFORM}/")
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

if(WIN32)
  # Wide Win32 functions, no min/max macros, Windows 10 APIs, and C99 printf
  # formats (%zu, %lld) from the mingw runtime instead of msvcrt's.
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00
                          __USE_MINGW_ANSI_STDIO=1)
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Tests and build steps run the Windows programs through wine, in a prefix
  # of this build's own (see cmake/wine-run.in).
  set(SV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
                 @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
