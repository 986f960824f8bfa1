/*
 * Reads, checks and stores the user's settings in two regimes: reading is forgiving and writing is
 * strict. The SettingsView getters fall back to a default for a missing or mistyped value, while
 * saveSettings throws SettingsError for a known key with a bad value. The first loadSettings call
 * layers the file over the defaults, then the environment variable over both, repairs the folder
 * and the concurrency, and puts the result in store_. Each save starts from that loaded record, so
 * the file and the listeners get the full record and not just the patch.
 */
#include "core/pipeline/settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

constexpr int kDefaultConcurrency = 3;

// A missing key and a value of the wrong type both give the fallback, so "lyrics": "yes" in the
// file still reads as true. Anything but bool goes through the string branch, so T has to be bool
// or std::string.
template <class T>
T valueOr(const Settings& record, const char* key, T fallback) {
  auto found = record.find(key);
  if (found == record.end()) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    return found->is_boolean() ? found->template get<bool>() : fallback;
  } else {
    return found->is_string() ? found->template get<std::string>() : fallback;
  }
}

}  // namespace

std::string SettingsView::downloadDir() const {
  return valueOr<std::string>(record, "downloadDir", "");
}
bool SettingsView::lyrics() const {
  return valueOr(record, "lyrics", true);
}
int SettingsView::concurrency() const {
  auto found = record.find("concurrency");
  // The clamp is repeated on reading because a view can wrap a record that did not come through
  // SettingsStore.
  return found == record.end() ? kDefaultConcurrency : clampConcurrency(*found);
}
std::string SettingsView::theme() const {
  return valueOr<std::string>(record, "theme", "dark");
}
bool SettingsView::sidebar() const {
  return valueOr(record, "sidebar", true);
}
std::string SettingsView::format() const {
  return valueOr<std::string>(record, "format", "mp3");
}
bool SettingsView::playlistFiles() const {
  return valueOr(record, "playlistFiles", true);
}
// Only the exact text "move" turns this on; a missing, mistyped or unknown value reads as "keep",
// which leaves the files alone.
bool SettingsView::moveRemoved() const {
  return valueOr(record, "removedTracks", std::string("keep")) == "move";
}

std::optional<std::string> SettingsView::cookiesFrom() const {
  std::string browser = valueOr<std::string>(record, "cookiesFrom", "none");
  const auto& known = cookieBrowsers();
  // "none" is not in the list, so it ends here just like an unknown name. The comparison is
  // case-sensitive.
  if (std::find(known.begin(), known.end(), browser) == known.end()) return std::nullopt;
  return browser;
}

const std::vector<std::string_view>& cookieBrowsers() {
  static const std::vector<std::string_view> browsers = {"firefox", "chrome", "chromium", "edge",
                                                         "brave",   "opera",  "vivaldi"};
  return browsers;
}

int clampConcurrency(const Json& value) {
  if (!value.is_number()) return kDefaultConcurrency;
  // Adding a half before floor rounds halves up: 2.5 becomes 3 and 2.4 becomes 2, while -0.5
  // becomes 0 and is then raised to 1.
  double rounded = std::floor(value.get<double>() + 0.5);
  // NaN fails the comparison and so gives 1, as minus infinity does; plus infinity gives 8.
  if (!std::isfinite(rounded)) return rounded > 0 ? 8 : 1;
  // The limits are applied while the value is still a double, because casting one outside the
  // range of int is undefined. 1e12 therefore gives 8.
  return static_cast<int>(std::min(8.0, std::max(1.0, rounded)));
}

bool isUsableDownloadDir(const Json& value) {
  // The type test has to come first: get_ref throws on a value that is not a string.
  return value.is_string() && !value.get_ref<const std::string&>().empty() &&
         std::filesystem::path(value.get_ref<const std::string&>()).is_absolute();
}

namespace {

// One known key of a patch: answers why its value cannot be kept, or nothing.
std::optional<std::string> refusalOf(const std::string& key, const Json& value) {
  // Answers nothing when the value is one of the allowed texts, else a message listing them in
  // order, such as "theme must be one of system, light, dark".
  auto oneOf = [&](const std::vector<std::string_view>& allowed) -> std::optional<std::string> {
    if (value.is_string() && std::find(allowed.begin(), allowed.end(),
                                       value.get_ref<const std::string&>()) != allowed.end())
      return std::nullopt;
    std::string list;
    for (auto choice : allowed) list += (list.empty() ? "" : ", ") + std::string(choice);
    return key + " must be one of " + list;
  };
  if (key == "downloadDir") {
    if (!isUsableDownloadDir(value)) return "The download folder must be a full path";
  } else if (key == "lyrics" || key == "sidebar" || key == "playlistFiles") {
    if (!value.is_boolean()) return key + " must be true or false";
  } else if (key == "concurrency") {
    // Only the type is checked here; a number out of range, such as 20, is accepted and
    // saveSettings clamps it to 8.
    if (!value.is_number()) return "concurrency must be a number";
  } else if (key == "theme") {
    return oneOf({"system", "light", "dark"});
  } else if (key == "format") {
    return oneOf({"mp3", "m4a", "flac", "wav"});
  } else if (key == "removedTracks") {
    return oneOf({"keep", "move"});
  } else if (key == "cookiesFrom") {
    // cookieBrowsers() does not hold "none", so it is added here; without it the cookies could not
    // be switched off again.
    std::vector<std::string_view> choices = {"none"};
    choices.insert(choices.end(), cookieBrowsers().begin(), cookieBrowsers().end());
    return oneOf(choices);
  }
  // Reached by values that passed and by unknown keys, which are not refused, so saveSettings
  // merges those into the record as they are.
  return std::nullopt;
}

}  // namespace

Settings defaultSettings(const Dirs& dirs) {
  Settings defaults = Json::object();
  // A system that reports no music folder gets the "Sondrel" folder inside the data folder
  // instead.
  defaults["downloadDir"] = paths::join({dirs.music.value_or(dirs.data), "Sondrel"});
  defaults["lyrics"] = true;
  defaults["concurrency"] = kDefaultConcurrency;
  defaults["theme"] = "dark";
  defaults["sidebar"] = true;
  defaults["format"] = "mp3";
  defaults["playlistFiles"] = true;
  defaults["cookiesFrom"] = "none";
  defaults["removedTracks"] = "keep";
  return defaults;
}

SettingsStore::SettingsStore(Host& host) : host_(host), file_(host, "settings.json") {}

Task<Settings> SettingsStore::loadSettings() {
  if (loaded_) co_return store_.get();
  auto dirs = co_await host_.dirs();
  auto defaults = defaultSettings(dirs);
  auto record = co_await file_.load(defaults);
  auto override = co_await host_.envVar("SONDREL_DOWNLOAD_DIR");
  // Applied after the file is loaded, so the variable wins over the saved folder. A relative or
  // empty value is ignored.
  if (override && isUsableDownloadDir(*override)) record["downloadDir"] = *override;
  // A relative folder would follow the process's working folder around.
  if (!isUsableDownloadDir(record["downloadDir"])) record["downloadDir"] = defaults["downloadDir"];
  // A hand-edited file may hold any number; the queue needs 1-8.
  record["concurrency"] = clampConcurrency(record["concurrency"]);
  // Another call may have finished loading while this one waited.
  if (loaded_) co_return store_.get();
  // No co_await stands between the check above and the two lines below, so on the single app
  // thread the first call to finish sets the record and later finishers return it.
  loaded_ = true;
  store_.set(std::move(record));
  co_return store_.get();
}

Task<Settings> SettingsStore::saveSettings(Json patch) {
  auto record = co_await loadSettings();
  if (!patch.is_object()) throw SettingsError("The settings change must be an object");
  // Every entry is checked before the first one is merged, so one bad value refuses the whole
  // patch and leaves the stored record as it was.
  for (auto& [key, value] : patch.items())
    if (auto refusal = refusalOf(key, value)) throw SettingsError(*refusal);
  // The parent is checked only when the folder really changes, so a patch that repeats the current
  // folder is still accepted while its drive is away.
  if (auto folder = patch.find("downloadDir");
      folder != patch.end() && *folder != record["downloadDir"]) {
    // A folder on a drive that is not there would be made on the disk below.
    auto path = std::filesystem::path(folder->get<std::string>()).lexically_normal();
    // A trailing slash leaves an empty file name, and the parent of "/music/Sondrel/" would then
    // be "/music/Sondrel" itself. Dropping the slash first makes the check look at "/music".
    if (path.has_filename() == false) path = path.parent_path();
    auto parent = path.parent_path().string();
    if (!co_await host_.exists(parent))
      throw SettingsError("Cannot use " + folder->get<std::string>() +
                          " as the download folder: " + parent + " does not exist");
  }
  for (auto& [key, value] : patch.items()) record[key] = value;
  // Clamped after the merge, since refusalOf lets any number through.
  record["concurrency"] = clampConcurrency(record["concurrency"]);
  file_.save(record, 0);
  store_.set(record);
  co_return record;
}

std::function<void()> SettingsStore::onSettings(std::function<void(const Settings&)> listener) {
  // Hides the second argument the store passes, so listeners see just the record. The function
  // returned is the one subscribe() gives.
  return store_.subscribe([listener = std::move(listener)](const Settings& record, std::uint64_t) {
    listener(record);
  });
}

}  // namespace sondrel::pipeline
