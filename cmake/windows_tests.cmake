# The unit tests of the Windows build and the stand-ins its end-to-end tests
# run, all under Wine through scripts/windows-test.
foreach(module runtime host bridge media catalogue finder pipeline app)
  sondrel_tests(${module})
endforeach()

add_executable(fake_engine tests/support/windows/fake_engine.cpp)
target_link_options(fake_engine PRIVATE -municode)
set_target_properties(fake_engine PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_custom_target(windows_test_tools DEPENDS fake_engine)
# The host's Windows tests run the stand-in as a tool.
add_dependencies(test_host fake_engine)
