#include "app_shell/platform/browser/app_mode_arguments.h"

#include "core/runtime/app_identity.h"
#include "host/host.h"

namespace sondrel::platform {

std::string browserProfileFolder(BrowserSystem system, const EnvLookup& env) {
  std::string app = kAppId;
  if (system == BrowserSystem::windows) {
    if (auto local = env("LOCALAPPDATA")) return *local + "\\" + app + "\\Browser";
  } else if (auto cache = env("XDG_CACHE_HOME")) {
    return *cache + "/" + app + "/browser";
  } else if (auto home = env("HOME")) {
    return *home + "/.cache/" + app + "/browser";
  }
  throw HostError("no folder for the window's browser profile");
}

std::vector<std::string> appModeArguments(const std::string& url,
                                          const std::string& profileFolder) {
  return {
      "--app=" + url,
      "--user-data-dir=" + profileFolder,
      "--window-size=" + std::to_string(kWindowWidth) + "," + std::to_string(kWindowHeight),
      // A fresh profile would otherwise greet the user before the window.
      "--no-first-run",
      "--no-default-browser-check",
      // Sondrel ending stops the browser without its own shutdown; the next
      // window must not offer to restore pages.
      "--hide-crash-restore-bubble",
      // Edge may start itself again under a compatibility layer and end the
      // first process, which would read as the window closing.
      "--edge-skip-compat-layer-relaunch",
      // Edge's own pop-ups and SmartScreen lookups have no place in an app
      // window that only ever shows the loopback page.
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection",
      // The player starts playback without a click.
      "--autoplay-policy=no-user-gesture-required",
  };
}

}  // namespace sondrel::platform
