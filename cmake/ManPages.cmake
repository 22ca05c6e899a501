# Manual pages (section 1) for the installed programs, made by help2man from
# each program's own --help and --version, with the sections --help does not
# carry (environment, files, examples) from docs/man/<program>.h2m, and the
# environment and files the wizard and svtool share from docs/man/common.h2m.
# They are compressed the way Debian wants them (gzip -9n).
find_program(SV_HELP2MAN help2man REQUIRED)
set(sv_man_dir ${CMAKE_BINARY_DIR}/man)
set(sv_man_pages)
foreach(program svassistant svtool svservice)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(includes -i ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
  set(include_files ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
  if(NOT program STREQUAL "svservice")
    list(APPEND includes -i ${CMAKE_SOURCE_DIR}/docs/man/common.h2m)
    list(APPEND include_files ${CMAKE_SOURCE_DIR}/docs/man/common.h2m)
  endif()
  set(page ${sv_man_dir}/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sv_man_dir}
    COMMAND ${SV_HELP2MAN} -L C.UTF-8 -N --no-discard-stderr -s 1 -m SvAssistant
            -S "SvAssistant ${PROJECT_VERSION}" ${includes} -o ${page} $<TARGET_FILE:${program}>
    COMMAND ${SV_GZIP} -9nf ${page}
    DEPENDS ${program} ${include_files}
    VERBATIM)
  list(APPEND sv_man_pages ${page}.gz)
endforeach()
add_custom_target(sv_man_pages ALL DEPENDS ${sv_man_pages})
install(FILES ${sv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
