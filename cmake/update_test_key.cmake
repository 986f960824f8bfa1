# The end-to-end tests' server: the headless server trusting a key made for
# this build folder, so that the tests can sign update packages. The programs
# people run never trust it, and the secret half never leaves the build folder.
find_program(MINISIGN minisign REQUIRED)
set(update_test_key ${CMAKE_BINARY_DIR}/update-test-key)
if(NOT EXISTS ${update_test_key}/key.pub)
  file(MAKE_DIRECTORY ${update_test_key})
  execute_process(
    COMMAND ${MINISIGN} -G -W -f -p ${update_test_key}/key.pub -s ${update_test_key}/key.sec
    RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "minisign could not make the update test key")
  endif()
endif()
# CMake has no base64: the shell's tool encodes the key file.
execute_process(COMMAND base64 -w0 ${update_test_key}/key.pub
  OUTPUT_VARIABLE update_test_key_text OUTPUT_STRIP_TRAILING_WHITESPACE)

sondrel_update_config(sondrel_update_config_test "${SONDREL_UPDATE_HOST}" "${update_test_key_text}")
add_executable(sondrel-server-update-test ${CMAKE_SOURCE_DIR}/src/server/main.cpp
  ${CMAKE_SOURCE_DIR}/src/server/headless.cpp)
target_link_libraries(sondrel-server-update-test PRIVATE sondrel_page_assets sondrel_update_config_test)
