#pragma once
// The command line that opens the page as an application window of a
// Chromium-family browser: no tabs or address bar, a profile of its own so
// that it is a browser process apart from the user's browsing (and ends when
// its window closes), the window's size, and media that may start without a
// click.

#include <string>
#include <vector>

#include "app_shell/platform/browser/browser_choice.h"

namespace sondrel::platform {

inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 820;

// The profile folder: Local AppData on Windows, the cache folder elsewhere.
// Throws HostError when the environment names neither.
std::string browserProfileFolder(BrowserSystem system, const EnvLookup& env);

std::vector<std::string> appModeArguments(const std::string& url, const std::string& profileFolder);

}  // namespace sondrel::platform
