#include "core/pipeline/settings.h"

#include <algorithm>
#include <cmath>

#include "core/bridge/path_text.h"

namespace sondrel::pipeline {
namespace {

constexpr int kDefaultConcurrency = 3;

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
bool SettingsView::lyrics() const { return valueOr(record, "lyrics", true); }
int SettingsView::concurrency() const {
  auto found = record.find("concurrency");
  return found == record.end() ? kDefaultConcurrency : clampConcurrency(*found);
}
std::string SettingsView::theme() const { return valueOr<std::string>(record, "theme", "dark"); }
bool SettingsView::sidebar() const { return valueOr(record, "sidebar", true); }
std::string SettingsView::format() const { return valueOr<std::string>(record, "format", "mp3"); }
bool SettingsView::playlistFiles() const { return valueOr(record, "playlistFiles", true); }
bool SettingsView::moveRemoved() const {
  return valueOr(record, "removedTracks", std::string("keep")) == "move";
}

std::optional<std::string> SettingsView::cookiesFrom() const {
  std::string browser = valueOr<std::string>(record, "cookiesFrom", "none");
  const auto& known = cookieBrowsers();
  if (std::find(known.begin(), known.end(), browser) == known.end()) return std::nullopt;
  return browser;
}

const std::vector<std::string_view>& cookieBrowsers() {
  static const std::vector<std::string_view> browsers = {
      "firefox", "chrome", "chromium", "edge", "brave", "opera", "vivaldi"};
  return browsers;
}

int clampConcurrency(const Json& value) {
  if (!value.is_number()) return kDefaultConcurrency;
  double rounded = std::floor(value.get<double>() + 0.5);
  if (!std::isfinite(rounded)) return rounded > 0 ? 8 : 1;
  return static_cast<int>(std::min(8.0, std::max(1.0, rounded)));
}

Settings defaultSettings(const Dirs& dirs) {
  Settings defaults = Json::object();
  defaults["downloadDir"] = bridge::join({dirs.music.value_or(dirs.data), "Sondrel"});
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
  auto record = co_await file_.load(defaultSettings(dirs));
  auto override = co_await host_.envVar("SONDREL_DOWNLOAD_DIR");
  if (override && !override->empty()) record["downloadDir"] = *override;
  // A hand-edited file may hold any number; the queue needs 1-8.
  record["concurrency"] = clampConcurrency(record["concurrency"]);
  // Another call may have finished loading while this one waited.
  if (loaded_) co_return store_.get();
  loaded_ = true;
  store_.set(std::move(record));
  co_return store_.get();
}

Task<Settings> SettingsStore::saveSettings(Json patch) {
  auto record = co_await loadSettings();
  if (patch.is_object())
    for (auto& [key, value] : patch.items()) record[key] = value;
  record["concurrency"] = clampConcurrency(record["concurrency"]);
  file_.save(record, 0);
  store_.set(record);
  co_return record;
}

std::function<void()> SettingsStore::onSettings(std::function<void(const Settings&)> listener) {
  return store_.subscribe(
      [listener = std::move(listener)](const Settings& record, std::uint64_t) { listener(record); });
}

}  // namespace sondrel::pipeline
