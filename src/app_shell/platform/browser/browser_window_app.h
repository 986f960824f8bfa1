#pragma once
// The desktop app with a browser's application window in place of a web
// view of our own: the core and the bridge as in the GTK window, the page in
// the browser found by browser_choice.h. Used where we have no web view (and
// on Linux when SONDREL_BROWSER names a browser).

#include <optional>
#include <string>

#include "app_shell/platform/browser/browser_choice.h"
#include "core/app/native_facilities.h"

namespace sondrel::platform {

// The process environment as an EnvLookup.
std::optional<std::string> environmentValue(const std::string& name);

// The first installed browser of browserCandidates(), or none.
std::optional<std::string> installedBrowser(BrowserSystem system);

struct BrowserWindowStart {
  std::string browser;
  std::string profileFolder;
  // A link or search for the page to open, or empty.
  std::string openText;
};

// The whole run on `system`: the browser and the profile folder found there,
// then runInBrowserWindow(); without a browser, says so and answers 1.
int runAppInBrowserWindow(BrowserSystem system, const std::string& openText,
                          app::NativeFacilities* native);

// Runs until the browser window closes, or until SIGINT or SIGTERM, which
// close it; answers the exit status. `native` may be null: the page's native
// commands then answer that they need the desktop app.
int runInBrowserWindow(const BrowserWindowStart& start, app::NativeFacilities* native);

}  // namespace sondrel::platform
