# Install rules: `cmake --install build [--prefix DIR]`.
#   <prefix>/bin                               svassistant, svtool, svservice
#   <prefix>/share/svassistant/skin            the skin images (the installed
#                                              svassistant finds them as
#                                              ../share/svassistant/skin)
#   <prefix>/share/applications                com.example.svassistant.desktop
#   <prefix>/share/metainfo                    com.example.svassistant.metainfo.xml (AppStream)
#   <prefix>/share/icons/hicolor/<n>x<n>/apps  svassistant.png
#   <prefix>/share/doc/svassistant             copyright, changelog.gz
#   <prefix>/share/man/man1                    svassistant.1.gz, svtool.1.gz, svservice.1.gz
# 7z stays the system's (p7zip-full); the crash reporter BugReport is an
# outside program and not ours to install.
include(GNUInstallDirs)

foreach(program svassistant svtool svservice)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/skin/ DESTINATION ${CMAKE_INSTALL_DATADIR}/svassistant/skin
        FILES_MATCHING PATTERN "*.png" PATTERN "src" EXCLUDE)
# The desktop entry's file name is the software-centre id of the program; the
# metadata names the site its screenshots are served from.
set(SV_APP_ID com.example.svassistant)
set(SV_HOMEPAGE_URL "https://svassistant.example.com/" CACHE STRING "The product's site (ends with /); it serves docs/screenshots/ as screenshots/")
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${SV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/desktop/${SV_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/desktop/${SV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${SV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/desktop/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The package's documents: the copyright file, and the changelog compressed
# the way Debian wants it (gzip -9n: no name, no time stamp).
set(sv_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/svassistant)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(SV_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${SV_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(sv_package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${sv_doc_dir})

# help2man runs the programs, so a cross build has no manual pages.
if(NOT CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)
endif()
