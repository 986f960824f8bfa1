# The Windows resources of a program (packaging/windows/program.rc.in): the
# icon rendered from the app's mark by scripts/windows-icon, the version and
# the manifest. A no-op outside a Windows build.
#   sondrel_program_resources(<target> "<description>")
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # The cross build's resource compiler (windres or llvm-rc) from the toolchain.
  enable_language(RC)
endif()

function(sondrel_program_resources target description)
  # A tree that does not build the program yet has nothing to dress.
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows" OR NOT TARGET ${target})
    return()
  endif()
  set(rc_icon ${CMAKE_BINARY_DIR}/windows/sondrel.ico)
  if(NOT TARGET sondrel_windows_icon)
    add_custom_command(OUTPUT ${rc_icon}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-icon ${rc_icon}
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/linux/app.sondrel.Sondrel.svg
        ${CMAKE_SOURCE_DIR}/scripts/windows-icon
      COMMENT "Rendering the Windows icon")
    add_custom_target(sondrel_windows_icon DEPENDS ${rc_icon})
  endif()
  set(rc_manifest ${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest)
  set(rc_name ${target})
  set(rc_description "${description}")
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${rc_icon};${rc_manifest}")
  add_dependencies(${target} sondrel_windows_icon)
endfunction()
