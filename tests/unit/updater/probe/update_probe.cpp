// A stand-in for an installed program that updates itself: checks, downloads,
// installs and restarts, printing each outcome. The updater tests copy it
// into a fake install folder and run it there. Its settings come from the
// environment so that its arguments are the ones a restart must pass on.

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app_shell/updater/updater.h"
#include "core/runtime/app_loop.h"
#include "tests/support/test_host.h"

namespace {
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

int main() {
  using namespace sondrel;
  AppLoop loop;
  testing::TestHost host(setting("UPDATE_PROBE_ROOT"));
  updater::UpdaterConfig config;
  config.manifestUrl = setting("UPDATE_PROBE_MANIFEST");
  config.publicKey = setting("UPDATE_PROBE_KEY");
  config.currentVersion = "0.2.1";
  config.programPath = std::filesystem::read_symlink("/proc/self/exe").string();
  updater::Updater updater(host, config);
  try {
    auto found = loop.run(updater.check());
    if (!found) {
      std::cout << "none" << std::endl;
      return 0;
    }
    std::cout << "found " << found->version << std::endl;
    loop.run(updater.download());
    loop.run(updater.install());
    std::cout << "installed" << std::endl;
    // Left open on purpose: the restarted program must not inherit it.
    ::open((setting("UPDATE_PROBE_ROOT") + "/held-open").c_str(), O_CREAT | O_WRONLY, 0644);
    updater.restart();
  } catch (const std::exception& error) {
    std::cout << "error: " << error.what() << std::endl;
    return 1;
  }
}
