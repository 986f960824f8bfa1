#pragma once
// One JSON state file in the data folder, read once with defaults laid under
// it and written back whole a short while after changes, bursts of changes
// coalesced into one write.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/runtime/cancel.h"
#include "core/runtime/json.h"
#include "core/runtime/serial.h"
#include "core/runtime/task.h"
#include "host/host.h"

namespace sondrel::pipeline {

// A state file that could not be written is tried again this much later.
inline constexpr std::int64_t kSaveRetryMs = 5000;

class JsonFileStore {
 public:
  JsonFileStore(Host& host, std::string name);
  // A timer still armed (a retry) ends without touching the store.
  ~JsonFileStore();
  JsonFileStore(const JsonFileStore&) = delete;
  JsonFileStore& operator=(const JsonFileStore&) = delete;

  const std::string& name() const { return name_; }
  Task<std::string> path();

  // The file's object laid over `defaults` key by key, or `defaults` when
  // the file is missing, empty, unreadable, not a JSON object or nested too
  // deep. Never fails; parsed off the app thread. A file that exists but
  // cannot be used is kept aside as "<name>.bad" ("<name>.2.bad" and so on
  // when that is taken) so the next save does not destroy what the user had.
  Task<Json> load(Json defaults);
  // The same with unordered objects, not copied into ordered ones: for a
  // large file whose key order does not matter on reading.
  Task<nlohmann::json> loadPlain(nlohmann::json defaults);

  // Remembers the value; the first unsaved change arms a timer that flushes
  // after `delayMs`. Later saves only replace the pending value.
  void save(Json value, std::int64_t delayMs = 600);

  // Writes the pending value, if any, as compact JSON, and waits for every
  // earlier write. A failed write is reported to the failure listener and
  // tried again after kSaveRetryMs unless a newer value came meanwhile.
  Task<void> flush();

  bool hasPending() const { return pending_.has_value(); }

  // Writes `text` as the file now; answers whether it is on disk. The first
  // failure after a success goes to the failure listener.
  Task<bool> writeText(std::string text);
  // Told "Could not save <name>: <reason>" when saving starts failing.
  void onWriteFailed(std::function<void(const std::string& message)> listener) {
    writeFailed_ = std::move(listener);
  }

 private:
  template <class Value>
  Task<Value> loadAs(Value defaults);
  Task<void> flushAfter(std::int64_t delayMs, CancelToken token);
  Task<void> keepAside(std::string path);
  Task<void> removeInterruptedSave(std::string path);

  Host& host_;
  std::string name_;
  std::optional<Json> pending_;
  std::optional<CancelSource> timer_;
  Serial writes_;
  std::function<void(const std::string&)> writeFailed_;
  bool failing_ = false;
};

}  // namespace sondrel::pipeline
