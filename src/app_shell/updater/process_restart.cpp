/*
 * Rebuilds the argument list this process was started with, marks its open files to close at exec,
 * then executes the given program in place of the current one. Streams are flushed before the exec
 * because their buffers vanish with the old process image.
 */
#include "app_shell/updater/process_restart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "host/host.h"

namespace sondrel::updater {
namespace {

std::vector<std::string> ownArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument ends in a NUL, so "a\0\0b\0" gives "a", an empty argument and "b".
  while (start < all.size()) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// The listening bridge socket above all must not outlive this process: the
// new one binds the same port.
void closeFilesOnExec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  std::error_code error;
  // Reached when close_range fails. Marking files rather than closing them keeps them usable if
  // execv fails.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = std::atoi(entry.path().filename().c_str());
    if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

}  // namespace

void replaceProcess(const std::string& program) {
  auto arguments = ownArguments();
  if (arguments.empty()) arguments.push_back(program);
  // These pointers lead into the strings of `arguments`, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  closeFilesOnExec();
  ::execv(program.c_str(), argv.data());
  throw HostError("the new version cannot start: " + std::generic_category().message(errno));
}

}  // namespace sondrel::updater
