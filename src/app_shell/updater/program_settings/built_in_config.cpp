// The updater's build settings (CMake cache: SONDREL_UPDATE_HOST and
// SONDREL_UPDATE_PUBKEY), compiled into each program rather than into the
// updater, so that the end-to-end tests can build a server that trusts a key
// of their own.

#include <filesystem>

#include "app_shell/updater/updater.h"
#include "core/runtime/app_identity.h"

namespace sondrel::updater {

UpdaterConfig builtInUpdaterConfig() {
  UpdaterConfig config;
  config.manifestUrl = "https://" SONDREL_UPDATE_HOST "/downloads/latest.json";
  config.publicKey = SONDREL_UPDATE_PUBKEY;
  config.currentVersion = kAppVersion;
  std::error_code error;
  config.programPath = std::filesystem::read_symlink("/proc/self/exe", error).string();
  return config;
}

}  // namespace sondrel::updater
