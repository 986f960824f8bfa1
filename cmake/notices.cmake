# The licence and the third-party notices beside the programs, in build/bin/
# as in every install: the notices name each library the programs link (from
# their dynamic sections) and each npm package the page holds, with the
# licence texts. The core answers the page's About view from the file.
find_program(NODE node REQUIRED)
set(SONDREL_NOTICES_FILE THIRD-PARTY-NOTICES.txt)
set(notices ${CMAKE_BINARY_DIR}/bin/${SONDREL_NOTICES_FILE})
set(notices_programs sondrel sondrel-server sondrel-cli)
set(notices_tool ${CMAKE_SOURCE_DIR}/packaging/notices)
file(GLOB notices_sources CONFIGURE_DEPENDS ${notices_tool}/*.mjs)

set(linked)
foreach(program IN LISTS notices_programs)
  list(APPEND linked --linked $<TARGET_FILE:${program}>)
endforeach()
add_custom_command(OUTPUT ${notices}
  COMMAND ${NODE} ${notices_tool}/make_notices.mjs --out ${notices}
    --version ${PROJECT_VERSION} --page-packages ${SONDREL_PAGE_PACKAGES} ${linked}
  DEPENDS ${notices_programs} ${SONDREL_PAGE_PACKAGES} ${notices_sources}
  COMMENT "Writing the third-party notices"
  VERBATIM)
set(licence ${CMAKE_BINARY_DIR}/bin/LICENSE)
add_custom_command(OUTPUT ${licence}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${licence}
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
  VERBATIM)
add_custom_target(notices ALL DEPENDS ${notices} ${licence})
target_compile_definitions(sondrel_app PUBLIC SONDREL_NOTICES_FILE="${SONDREL_NOTICES_FILE}")
# Not in the sanitize tree: it builds the unit tests, not the programs read here.
if(BUILD_TESTING AND NOT SONDREL_SANITIZE)
  add_test(NAME third_party_notices
    COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/notices/notices.test.mjs)
  set_tests_properties(third_party_notices PROPERTIES
    ENVIRONMENT "SONDREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()
