# A module is one folder of sources built into one static library named
# sondrel_<name>; its unit tests live in tests/unit/<name>/. Sources are found
# by glob so that adding a file needs no edit here.

# A module with sources for one system only names them in LINUX_ONLY; its
# Windows counterparts live in the folder WINDOWS_DIR.
function(sondrel_module name)
  cmake_parse_arguments(ARG "" "DIR;WINDOWS_DIR" "DEPS;LINUX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(WIN32)
    foreach(file ${ARG_LINUX_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ARG_DIR}/${file})
    endforeach()
    if(ARG_WINDOWS_DIR)
      file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_WINDOWS_DIR}/*.cpp)
      list(APPEND sources ${windows_sources})
    endif()
  endif()
  if(sources)
    add_library(sondrel_${name} STATIC ${sources})
    target_include_directories(sondrel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(sondrel_${name} PUBLIC ${ARG_DEPS})
  else()
    # A module without sources yet: only passes its dependencies on.
    add_library(sondrel_${name} INTERFACE)
    target_include_directories(sondrel_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(sondrel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Unit tests of one module: every .cpp in tests/unit/<name>/ makes one binary.
# Test files named in LINUX_ONLY are left out of the Windows build, which
# adds those in tests/unit/<name>/windows/.
function(sondrel_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;LINUX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${name}/*.cpp)
  if(WIN32)
    foreach(file ${ARG_LINUX_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/tests/unit/${name}/${file})
    endforeach()
    file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${name}/windows/*.cpp)
    list(APPEND sources ${windows_sources})
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE sondrel_${name} sondrel_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SONDREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
