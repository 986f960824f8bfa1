#pragma once
// Where the application keeps its data, work files and tools.

#include <functional>
#include <optional>
#include <string>

#include "host/host.h"

namespace sondrel {

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// Builds the folders record from the environment and the program's folder.
// Throws HostError when data or temp cannot be determined.
Dirs buildDirs(const EnvLookup& env, const std::string& programFolder);

// The user's music folder from the XDG user-dirs file, when it names one that
// exists.
std::optional<std::string> xdgMusicFolder(const EnvLookup& env);

// The folder of the running program.
std::string programFolder();

// The value of one of this process's environment variables.
std::optional<std::string> environmentValue(const std::string& name);

}  // namespace sondrel
