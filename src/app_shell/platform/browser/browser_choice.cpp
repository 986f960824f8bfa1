/*
 * Builds the ordered list of browser paths to try and picks the first one the caller's test
 * accepts. The environment arrives as a lookup function and the test as a predicate, so nothing
 * here reads the process environment or the disk itself. A candidate is just a spelled-out path
 * until firstPresent() has put it to the test.
 */
#include "app_shell/platform/browser/browser_choice.h"

#include <array>
#include <utility>

namespace sondrel::platform {

namespace {
// Per-machine installs first: a per-user Edge or Chrome is the fallback that
// a locked-down machine may carry instead.
constexpr std::array<std::pair<const char*, const char*>, 8> kWindowsInstalls{{
    {"ProgramFiles(x86)", "\\Microsoft\\Edge\\Application\\msedge.exe"},
    {"ProgramFiles", "\\Microsoft\\Edge\\Application\\msedge.exe"},
    {"LOCALAPPDATA", "\\Microsoft\\Edge\\Application\\msedge.exe"},
    {"ProgramFiles", "\\Google\\Chrome\\Application\\chrome.exe"},
    {"ProgramFiles(x86)", "\\Google\\Chrome\\Application\\chrome.exe"},
    {"LOCALAPPDATA", "\\Google\\Chrome\\Application\\chrome.exe"},
    {"ProgramFiles", "\\Chromium\\Application\\chrome.exe"},
    {"LOCALAPPDATA", "\\Chromium\\Application\\chrome.exe"},
}};

constexpr std::array<const char*, 5> kPosixNames{"chromium", "chromium-browser", "google-chrome",
                                                 "google-chrome-stable", "microsoft-edge"};

// Splits on ':' and drops empty entries, so "/usr/bin::/bin" gives "/usr/bin" and "/bin". At the
// last entry `end` is npos, and substr cuts the oversized length to what is left.
std::vector<std::string> pathFolders(const std::string& path) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  for (;;) {
    auto end = path.find(':', start);
    auto folder = path.substr(start, end - start);
    if (!folder.empty()) folders.push_back(folder);
    if (end == std::string::npos) return folders;
    start = end + 1;
  }
}
}  // namespace

std::vector<std::string> browserCandidates(BrowserSystem system, const EnvLookup& env) {
  std::vector<std::string> candidates;
  // Added without a check: when the test turns it down, the search goes on to the entries below.
  if (auto chosen = env("SONDREL_BROWSER")) candidates.push_back(*chosen);
  if (system == BrowserSystem::windows) {
    for (const auto& [root, rest] : kWindowsInstalls) {
      if (auto folder = env(root)) candidates.push_back(*folder + rest);
    }
    return candidates;
  }
  auto folders = pathFolders(env("PATH").value_or(""));
  // Names form the outer loop, so a chromium in the last folder still comes before a google-chrome
  // in the first.
  for (const char* name : kPosixNames) {
    for (const auto& folder : folders) candidates.push_back(folder + "/" + name);
  }
  return candidates;
}

std::optional<std::string> firstPresent(const std::vector<std::string>& candidates,
                                        const std::function<bool(const std::string&)>& isProgram) {
  for (const auto& candidate : candidates) {
    if (isProgram(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace sondrel::platform
