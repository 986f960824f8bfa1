# The unit tests of the Windows build and the stand-ins its end-to-end tests
# run, all under Wine through scripts/windows-test. Left out: tests of
# Linux's own host parts, and tests that make their fixtures with Linux
# programs (ffmpeg, flac, sh) or run shell scripts as stand-ins.
# The fixture server's httplib is the full header, built with Brotli here.
target_link_libraries(sondrel_test_support PUBLIC PkgConfig::BROTLI)
sondrel_tests(runtime)
sondrel_tests(host_client)
sondrel_tests(catalogue LINUX_ONLY open_command_test.cpp)
sondrel_tests(finder)
sondrel_tests(host LINUX_ONLY data_folder_lock_test.cpp file_commands_test.cpp folders_test.cpp
  tool_runner_test.cpp)
sondrel_tests(pipeline LINUX_ONLY queue_kit.cpp queue_test.cpp play_cache_test.cpp
  get_command_test.cpp batch_playlist_test.cpp queue_pause_test.cpp queue_sync_test.cpp
  queue_download_folder_test.cpp queue_redo_test.cpp engine_run_test.cpp engine_manager_test.cpp
  script_runtime_test.cpp)
sondrel_tests(app DEPS sondrel_updater)

add_executable(fake_engine tests/support/windows/fake_engine.cpp)
# Self-contained like the real engine: it runs from the tools folder, where
# none of the app's DLLs are.
target_link_options(fake_engine PRIVATE -municode -Wl,-Bstatic -lpthread -Wl,-Bdynamic)
set_target_properties(fake_engine PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_custom_target(windows_test_tools DEPENDS fake_engine)
# The host's Windows tests run the stand-in as a tool.
add_dependencies(test_host fake_engine)
