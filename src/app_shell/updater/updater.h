#pragma once
// The application updater: asks the maker's manifest for a newer version,
// downloads its package and verifies the signature, installs it beside the
// program folder and restarts into it. Only an installed copy the user can
// write updates itself (a "lib/sondrel" folder); a system package is its
// package manager's, and a build folder a developer's. Lives on the app
// thread.

#include <cstdint>
#include <optional>
#include <string>

#include "app_shell/updater/folder_swap.h"
#include "app_shell/updater/minisign.h"
#include "app_shell/updater/package_install.h"
#include "app_shell/updater/update_manifest.h"
#include "core/app/app_updates.h"
#include "core/runtime/shared.h"
#include "core/runtime/task.h"
#include "host/host.h"

namespace sondrel::updater {

struct UpdaterConfig {
  std::string manifestUrl;
  std::string publicKey;  // minisign's key text, base64-encoded; empty: no updates
  std::string currentVersion;
  std::string platform = thisPlatform();
  std::string programPath;  // the running program
};

// The build's own settings for the running program.
UpdaterConfig builtInUpdaterConfig();

using app::FoundUpdate;

class Updater final : public app::AppUpdates {
 public:
  Updater(Host& host, UpdaterConfig config, FolderMoves moves = FolderMoves::system());

  // A newer version than the running one, or none (also when this copy does
  // not update itself). Throws HostError when the manifest cannot be had or
  // read.
  Task<std::optional<FoundUpdate>> check() override;
  // Downloads the update the last check found into the temporary folder and
  // verifies it; answers its size. Throws HostError, keeping nothing.
  Task<std::int64_t> download() override;
  // Installs the downloaded update; the running program goes on until
  // restart(). Throws HostError, leaving the installed version in place.
  Task<void> install() override;
  // Replaces the process with the installed program. When that fails after
  // an install, the previous version is put back and HostError thrown.
  [[noreturn]] void restart() override;
  // Called once the program runs: drops the previous version an install
  // kept. Never fails.
  Task<void> finishStart();

  bool updatesItself() const;
  // An update has been installed and waits for restart().
  bool installed() const override { return installed_; }

 private:
  struct Downloaded {
    UpdateOffer offer;
    std::string path;
  };
  Task<std::int64_t> fetch(UpdateOffer offer);

  Host& host_;
  UpdaterConfig config_;
  FolderMoves moves_;
  InstallPlaces places_;
  std::optional<MinisignKey> key_;
  std::optional<UpdateOffer> offer_;           // found by the last check
  std::optional<Downloaded> downloaded_;       // verified, ready to install
  Shared<std::string, std::int64_t> fetches_;  // by version
  bool installing_ = false;
  bool installed_ = false;
};

}  // namespace sondrel::updater
