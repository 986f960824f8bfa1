/*
 * Works out the program's folders from environment variables, read through a lookup the caller
 * passes in. buildDirs() takes either the override or the XDG folders, joins the paths and
 * converts them to valid UTF-8 as its last step. A missing HOME throws only where a path depends
 * on it, and the music lookup turns that into no folder.
 */
#include "host/folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/runtime/app_identity.h"
#include "core/runtime/utf8.h"

namespace sondrel {
namespace fs = std::filesystem;

namespace {

// An empty base gives the name alone, not a path at the root, and "/" with "work" gives "/work"
// without a doubled slash.
std::string joinPath(const std::string& base, const std::string& name) {
  if (base.empty() || base.back() == '/') return base + name;
  return base + "/" + name;
}

std::string homeFolder(const EnvLookup& env) {
  auto home = env("HOME");
  if (!home || home->empty()) throw HostError("the home folder is not known (HOME is not set)");
  return *home;
}

std::string xdgFolder(const EnvLookup& env, const char* variable, const char* fallback) {
  auto value = env(variable);
  // Relative values are invalid by the XDG rules and ignored.
  if (value && !value->empty() && value->front() == '/') return *value;
  // HOME is asked for only here, so an absolute XDG value works without it.
  return joinPath(homeFolder(env), fallback);
}

}  // namespace

Dirs buildDirs(const EnvLookup& env, const std::string& program) {
  Dirs dirs;
  auto override = env("SONDREL_DATA_DIR");
  // An override of /data gives /data, /data/work and /data/tools, with no need for HOME.
  if (override) {
    dirs.data = *override;
    dirs.temp = joinPath(*override, "work");
  } else {
    dirs.data = joinPath(xdgFolder(env, "XDG_DATA_HOME", ".local/share"), kAppId);
    dirs.temp = joinPath(joinPath(xdgFolder(env, "XDG_CACHE_HOME", ".cache"), kAppId), "work");
  }
  dirs.tools = joinPath(dirs.data, "tools");
  dirs.resources = program;
  dirs.music = xdgMusicFolder(env);
  dirs.data = toValidUtf8(dirs.data);
  dirs.tools = toValidUtf8(dirs.tools);
  dirs.temp = toValidUtf8(dirs.temp);
  dirs.resources = toValidUtf8(dirs.resources);
  if (dirs.music) dirs.music = toValidUtf8(*dirs.music);
  return dirs;
}

// The first line that sets the key decides. With HOME at /home/user, the value "$HOME/Music/"
// loses its quotes, expands to /home/user/Music/ and ends as /home/user/Music. A missing file
// simply yields no lines.
std::optional<std::string> xdgMusicFolder(const EnvLookup& env) {
  try {
    auto home = homeFolder(env);
    auto file = joinPath(xdgFolder(env, "XDG_CONFIG_HOME", ".config"), "user-dirs.dirs");
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string key = "XDG_MUSIC_DIR=";
      // The key must be the first thing after any blanks, so a line commented out with # does not
      // match.
      auto at = line.find_first_not_of(" \t");
      if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
      std::string value = line.substr(at + key.size());
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
      while (value.size() > 1 && value.back() == '/') value.pop_back();
      // The home folder itself means "no music folder" to user-dirs.
      if (value.empty() || value.front() != '/' || fs::path(value) == fs::path(home))
        return std::nullopt;
      std::error_code error;
      if (!fs::is_directory(value, error)) return std::nullopt;
      return value;
    }
  } catch (const HostError&) {
  }
  return std::nullopt;
}

// A variable set to nothing gives an empty string, not nullopt; callers tell the two apart.
std::optional<std::string> environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

// Linux keeps this link to the running executable, so the result does not depend on the working
// directory or on how the program was started.
std::string programFolder() {
  std::error_code error;
  auto exe = fs::read_symlink("/proc/self/exe", error);
  if (error) throw HostError(error.message());
  return exe.parent_path().string();
}

}  // namespace sondrel
