# The Windows build: Windows 10 APIs, the DLLs of the dependencies beside the
# programs (and the test binaries).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000007
  WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE
  # mingw-w64's localtime_r and gmtime_r, as the shared code uses them.
  _POSIX_THREAD_SAFE_FUNCTIONS)
# Windows looks for a program's DLLs in its own folder first.
file(GLOB dependency_dlls ${SONDREL_WINDOWS_DEPS}/bin/*.dll)
file(COPY ${dependency_dlls} DESTINATION ${CMAKE_BINARY_DIR}/bin)
file(COPY ${dependency_dlls} DESTINATION ${CMAKE_BINARY_DIR}/tests)
# Asio's sockets and completion ports, the known folders, the proxy settings,
# the system's random numbers.
link_libraries(ws2_32 mswsock shell32 ole32 winhttp bcrypt)
