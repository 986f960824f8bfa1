#pragma once
// Which installed Chromium-family browser carries the window where there is
// no web view of our own: on Windows the system's Edge, then Chrome, then
// Chromium; elsewhere the first of the usual names on PATH. SONDREL_BROWSER
// names one explicitly and comes first.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::platform {

enum class BrowserSystem { windows, posix };

// An environment variable's value, none when unset or empty.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The paths to try, best first.
std::vector<std::string> browserCandidates(BrowserSystem system, const EnvLookup& env);

// The first candidate `isProgram` accepts.
std::optional<std::string> firstPresent(const std::vector<std::string>& candidates,
                                        const std::function<bool(const std::string&)>& isProgram);

}  // namespace sondrel::platform
