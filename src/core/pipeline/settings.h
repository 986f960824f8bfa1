#pragma once
// The user's settings: a JSON object in "settings.json" with defaults for the
// known keys; unknown keys are kept and written back unchanged.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/pipeline/json_file_store.h"
#include "core/runtime/store.h"

namespace sondrel::pipeline {

// The settings record. Extra keys of the file stay in it.
using Settings = Json;

// Typed reads of a settings record, falling back to the defaults.
struct SettingsView {
  const Settings& record;
  std::string downloadDir() const;
  bool lyrics() const;
  int concurrency() const;
  std::string theme() const;
  bool sidebar() const;
  std::string format() const;
  // Write an .m3u8 playlist of each finished album, playlist or podcast batch.
  bool playlistFiles() const;
  // The browser whose cookies the engine may read ("Use cookies from"); none
  // for "none" and for any value the engine does not know.
  std::optional<std::string> cookiesFrom() const;
  // What a source no longer lists keeps its file where it is (removedTracks
  // "keep"), or has it moved into the batch folder's "Removed" folder ("move").
  bool moveRemoved() const;
};

// The browsers the engine reads cookies from, as its --cookies-from-browser names them.
const std::vector<std::string_view>& cookieBrowsers();

// A settings change that cannot be kept; says what is wrong with it.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A download folder must be a full path: a relative one would follow the
// process's working folder.
bool isUsableDownloadDir(const Json& value);

// Rounds to the nearest integer (halves up) and keeps it within 1-8; a value
// that is not a number gives the default 3.
int clampConcurrency(const Json& value);

Settings defaultSettings(const Dirs& dirs);

class SettingsStore {
 public:
  explicit SettingsStore(Host& host);

  // Loads once (applying SONDREL_DOWNLOAD_DIR); later calls answer the record
  // held in memory.
  Task<Settings> loadSettings();
  // Merges the patch, clamps the concurrency, saves at the next turn of the
  // loop and tells every listener.
  Task<Settings> saveSettings(Json patch);
  std::function<void()> onSettings(std::function<void(const Settings&)> listener);

  // The record and its version, for views that follow changes.
  const Store<Settings>& store() const { return store_; }
  Task<void> flush() { return file_.flush(); }
  // Told when saving settings.json starts failing.
  void onSaveFailed(std::function<void(const std::string& message)> listener) {
    file_.onWriteFailed(std::move(listener));
  }

 private:
  Host& host_;
  JsonFileStore file_;
  Store<Settings> store_;
  bool loaded_ = false;
};

}  // namespace sondrel::pipeline
