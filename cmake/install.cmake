# Install rules, the same tree for `make install` (a user prefix, ~/.local by
# default) and for the .deb (/usr): the executables, and qjs when the build
# has one, in lib/sondrel/, where they find each other, with the licence and
# the third-party notices; a sondrel link in
# bin/; the desktop entry, the icons and the AppStream metainfo in share/.
include(${CMAKE_CURRENT_LIST_DIR}/install_layout.cmake)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(linux_files ${CMAKE_SOURCE_DIR}/packaging/linux)
set(icon_svg ${linux_files}/${SONDREL_APP_ID}.svg)

# The bitmap icons are rendered from the one drawing of the mark.
set(icon_pngs)
foreach(size IN LISTS SONDREL_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/${SONDREL_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_pngs})

install(TARGETS sondrel sondrel-server sondrel-cli RUNTIME DESTINATION lib/sondrel)
install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/qjs DESTINATION lib/sondrel OPTIONAL)
# Inside the program folder, so that an update brings the notices of its own
# version, and the core finds them beside itself.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/bin/${SONDREL_NOTICES_FILE}
  DESTINATION lib/sondrel)
# Relative, so the tree works wherever it is unpacked.
install(CODE [[
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(CREATE_LINK ../lib/sondrel/sondrel "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/sondrel"
    SYMBOLIC)
  message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/sondrel")
]])
# The entry starts the link by its full path: a user prefix's bin/ need not
# be on the launcher's PATH.
install(CODE "
  set(SONDREL_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/bin/sondrel\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/${SONDREL_APP_ID}.desktop\")
  configure_file(${linux_files}/${SONDREL_APP_ID}.desktop.in \"\${entry}\" @ONLY)
  message(STATUS \"Installing: \${entry}\")
")
install(FILES ${linux_files}/${SONDREL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${linux_files}/sondrel.1 DESTINATION share/man/man1)
