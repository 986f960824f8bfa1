/*
 * Works out where the application keeps its data, temporary files and tools, and reads the
 * environment and the program's own location for that. buildDirs only composes paths and creates
 * nothing.
 */
#include "host/folders.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "core/runtime/app_identity.h"
#include "host/windows/wide_text.h"

namespace sondrel {
namespace {

// Adds a separator only where one is needed: "C:\" and "x" give "C:\x", and an empty base gives
// just the name.
std::string joinPath(const std::string& base, const std::string& name) {
  if (base.empty() || base.back() == '\\' || base.back() == '/') return base + name;
  return base + "\\" + name;
}

// The folder the system keeps under `id`; the failure's description in
// `error` when it has none.
std::optional<std::string> knownFolder(REFKNOWNFOLDERID id, std::string* error = nullptr) {
  PWSTR path = nullptr;
  HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(result) && path) {
    folder = windows::narrow(path);
  } else if (error) {
    *error = windows::systemMessage(static_cast<DWORD>(result));
  }
  // The buffer is to be freed even after a failed call, and null is accepted.
  CoTaskMemFree(path);
  return folder;
}

std::string requiredFolder(REFKNOWNFOLDERID id, const char* name) {
  std::string error;
  auto folder = knownFolder(id, &error);
  if (!folder) throw HostError(std::string("the ") + name + " folder is not known: " + error);
  return *folder;
}

}  // namespace

Dirs buildDirs(const EnvLookup& env, const std::string& program) {
  Dirs dirs;
  // An override moves everything but resources and music: "D:\s" gives "D:\s\work" and
  // "D:\s\tools". Otherwise data goes to the roaming folder and temporary files to the local one.
  if (auto override = env("SONDREL_DATA_DIR")) {
    dirs.data = *override;
    dirs.temp = joinPath(*override, "work");
  } else {
    dirs.data = joinPath(requiredFolder(FOLDERID_RoamingAppData, "roaming application data"), kAppId);
    dirs.temp = joinPath(
        joinPath(requiredFolder(FOLDERID_LocalAppData, "local application data"), kAppId), "work");
  }
  dirs.tools = joinPath(dirs.data, "tools");
  dirs.resources = program;
  // Optional, unlike the folders above: without one the field stays empty and nothing throws.
  dirs.music = knownFolder(FOLDERID_Music);
  return dirs;
}

std::optional<std::string> environmentValue(const std::string& name) {
  auto wideName = windows::widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A variable set to nothing also returns length 0, so an old error code must not pass for "not
    // found".
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                           static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      return windows::narrow(value);
    }
    // When the buffer is too small the length includes the terminator: 300 characters report 301,
    // and the next round returns 300, which fits.
    value.resize(length);
  }
}

std::string programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw HostError(windows::systemMessage(GetLastError()));
    // A cut-off path returns the full buffer size, so only a smaller length is complete; otherwise
    // the buffer doubles, 260 to 520.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto cut = path.find_last_of(L"\\/");
  return windows::narrow(cut == std::wstring::npos ? path : path.substr(0, cut));
}

}  // namespace sondrel
