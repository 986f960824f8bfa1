# libFuzzer targets: each tests/fuzz/<name>.cpp becomes build-sanitize/fuzz/fuzz_<name>,
# seeded from tests/fuzz/corpus/<name>/ or the fixture folders named in
# tests/fuzz/<name>.seeds, with a dictionary tests/fuzz/<name>.dict when there
# is one. scripts/fuzz runs them (make fuzz).
# Each links only the module it reads with, so the first can run while the
# later modules still build.
set(fuzz_modules
  links=catalogue apple_page=catalogue spotify_answers=catalogue podcast_feed=catalogue
  tag_writers=media m4a_tagging=media video_search=finder)
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
add_custom_target(fuzz_targets)
foreach(source ${fuzz_sources})
  get_filename_component(name ${source} NAME_WE)
  set(module pipeline)
  foreach(entry ${fuzz_modules})
    if(entry MATCHES "^${name}=(.*)$")
      set(module ${CMAKE_MATCH_1})
    endif()
  endforeach()
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE sondrel_${module} sondrel_test_support)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets fuzz_${name})
endforeach()
