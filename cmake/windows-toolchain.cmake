# Cross build for 64-bit Windows on Debian: clang 16 through the wrappers in
# cmake/windows/, against the dependencies scripts/windows-deps builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/windows/x86_64-w64-mingw32-clang)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/windows/x86_64-w64-mingw32-clang++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR /usr/bin/x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB /usr/bin/x86_64-w64-mingw32-ranlib)

# SONDREL_WINDOWS_DEPS: the prefix the dependencies were installed into.
if(NOT SONDREL_WINDOWS_DEPS AND DEFINED ENV{SONDREL_WINDOWS_DEPS})
  set(SONDREL_WINDOWS_DEPS $ENV{SONDREL_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SONDREL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(SONDREL_WINDOWS_DEPS)
  # pkg-config sees only the cross-built packages, never the system's.
  set(ENV{PKG_CONFIG_LIBDIR} ${SONDREL_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SONDREL_WINDOWS_DEPS)
endif()
