#pragma once
// The download queue's records: batches, items, the enqueue request, and
// their JSON form in queue.json.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/catalogue/records.h"
#include "core/finder/source_candidate.h"
#include "core/runtime/json.h"

namespace sondrel::pipeline {

namespace itemState {
inline constexpr const char* queued = "queued";
inline constexpr const char* matching = "matching";
inline constexpr const char* downloading = "downloading";
inline constexpr const char* encoding = "encoding";
inline constexpr const char* done = "done";
inline constexpr const char* skipped = "skipped";
inline constexpr const char* failed = "failed";
inline constexpr const char* cancelled = "cancelled";
}  // namespace itemState

bool isTerminal(const std::string& state);

struct Batch {
  std::string id;
  std::optional<std::string> source;
  std::string title;
  std::optional<std::string> cover;
  std::int64_t createdAt = 0;
  bool done = false;
  std::string folder;
  std::optional<bool> cancelled;
  // Checked for new tracks at start and every few hours.
  std::optional<bool> keepInSync;
  // The last check of the source: when, how many tracks it brought, and why
  // it failed when it did (the batch is then as it was).
  std::optional<std::int64_t> checkedAt;
  std::optional<int> newCount;
  std::optional<std::string> checkError;
};

struct QueueItem {
  std::string key;
  std::string batchId;
  catalogue::Track track;
  int index = 0;
  std::optional<int> number;
  std::optional<std::string> subfolder;
  std::string format = "mp3";
  std::string state = itemState::queued;
  int progress = 0;
  std::optional<std::string> speed;
  std::optional<std::string> path;
  int attempts = 0;
  std::optional<std::string> sourceUrl;
  std::optional<std::string> matchedBy;
  // How sure the source finder was of its pick, 0 to 1; none for a source
  // given, picked or played.
  std::optional<double> matchConfidence;
  std::optional<std::string> error;
  std::optional<std::string> failureClass;
  std::optional<std::vector<finder::SourceCandidate>> candidates;
  std::optional<std::string> replaces;
  // What the fetched file held before conversion (codec name, bits per
  // second, Hz); none when no file was fetched or it could not be read.
  std::optional<std::string> sourceCodec;
  std::optional<std::int64_t> sourceBitrate;
  std::optional<int> sourceRate;
  // The source no longer lists the track; its file stays the user's.
  std::optional<bool> removed;
};

struct EnqueueRequest {
  std::optional<std::string> source;
  std::string title;
  std::optional<std::string> cover;
  std::vector<catalogue::Track> tracks;
  std::optional<std::vector<catalogue::Placement>> placement;
  std::map<std::string, std::string> sources;
  bool force = false;
  std::optional<std::string> format;
};

struct EnqueueCounts {
  int queued = 0;
  int skipped = 0;
};

// What one check of a batch's source found.
struct SyncReport {
  std::string batchId;
  std::string title;
  int added = 0;    // tracks new to the batch, queued or found in the library
  int removed = 0;  // tracks the source listed no more, this time
  std::optional<std::string> error;
};

void to_json(Json& json, const Batch& batch);
void from_json(const Json& json, Batch& batch);
void to_json(Json& json, const QueueItem& item);
void from_json(const Json& json, QueueItem& item);
void from_json(const Json& json, EnqueueRequest& request);
void to_json(Json& json, const EnqueueCounts& counts);
void to_json(Json& json, const SyncReport& report);

// Records by key, in insertion order. Entries are shared so that a running
// step keeps its record even when the record leaves the map meanwhile.
template <class T>
class InsertionMap {
 public:
  using Entry = std::shared_ptr<T>;
  T* find(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : found->second.at->get();
  }
  Entry share(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : *found->second.at;
  }
  T& add(const std::string& key, T value) {
    if (auto* existing = find(key)) return *existing = std::move(value);
    order_.push_back(std::make_shared<T>(std::move(value)));
    index_[key] = Position{std::prev(order_.end()), ++added_};
    return *order_.back();
  }
  void erase(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return;
    order_.erase(found->second.at);
    index_.erase(found);
  }
  // Grows with the order of the entries: sorts a few keys into the map's
  // order without walking it. 0 for a key that is not there.
  std::uint64_t rank(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? 0 : found->second.rank;
  }
  std::size_t size() const { return order_.size(); }
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }

 private:
  struct Position {
    typename std::list<Entry>::iterator at;
    std::uint64_t rank = 0;
  };
  std::list<Entry> order_;
  std::unordered_map<std::string, Position> index_;
  std::uint64_t added_ = 0;
};

}  // namespace sondrel::pipeline
