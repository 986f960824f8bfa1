#pragma once
// The download queue: batches of tracks from one opened page, one item per
// track, worked on a few at a time through matching, the engine run and
// encoding into tagged files in the music folder. Its batches, items,
// library and folder names live in queue.json; unfinished items resume
// after a restart.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/host_client/host_client.h"
#include "core/media/encode_track.h"
#include "core/pipeline/engine_pacing.h"
#include "core/pipeline/json_file_store.h"
#include "core/pipeline/pipeline_services.h"
#include "core/pipeline/play_cache.h"
#include "core/pipeline/queue_pause.h"
#include "core/pipeline/queue_records.h"
#include "core/pipeline/settings.h"
#include "core/runtime/future.h"
#include "core/runtime/shared.h"
#include "core/runtime/store.h"

namespace sondrel::pipeline {

inline constexpr std::int64_t kQueueSaveDelayMs = 600;
inline constexpr std::int64_t kRetryDelayMs = 3000;
inline constexpr const char* kRetrying = " Retrying…";

// What moved since the previous version: the views' events carry only these.
struct QueueChange {
  std::set<std::string> batches;  // changed or added
  std::set<std::string> items;
  std::set<std::string> removedBatches;
  std::set<std::string> removedItems;
  std::set<std::string> library;  // track ids
  bool pause = false;             // the hold began, moved or ended
};

class DownloadQueue {
 public:
  DownloadQueue(HostClient& client, SettingsStore& settings, media::TrackEncoder& encoder,
                PlayCache& playCache, PipelineServices services);
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Loads queue.json and starts the unfinished items; call once.
  Task<void> restore();
  Task<void> loaded() const { return loaded_.wait(); }

  // Each throws std::invalid_argument for a source that is not a video
  // address, changing nothing.
  Task<EnqueueCounts> enqueue(EnqueueRequest request);
  // Opens the batch's source again: queues what it lists that the batch does
  // not hold yet (in the batch's format, into its folder), follows its order
  // and marks what it lists no more. A failed check changes nothing but the
  // batch's checkError. A check of a batch already being checked joins it.
  Task<SyncReport> checkBatch(std::string batchId);
  // The batch of the source, checked; made from the source's listing when
  // there is none yet, and kept in sync from then on.
  Task<SyncReport> syncSource(std::string source);
  void setKeepInSync(const std::string& batchId, bool on);
  void retry(const std::string& key, std::optional<std::string> url = std::nullopt);
  void pick(const std::string& key, const finder::SourceCandidate& candidate) {
    retry(key, candidate.url);
  }
  void retryFailed(const std::string& batchId);
  void cancelBatch(const std::string& batchId);
  void removeBatch(const std::string& batchId);
  void clearFinished();
  Task<std::set<std::string>> inLibrary(std::vector<std::string> trackIds,
                                        std::optional<std::string> format = std::nullopt);
  bool busy() const;
  // The hold YouTube put on the queue's engine runs, if any.
  const std::optional<QueuePause>& pause() const { return pause_; }
  // Ends the hold at once: the held items start again.
  void resumeNow();
  std::vector<QueueItem> batchItems(const std::string& batchId) const;
  std::optional<QueueItem> latestFor(const std::string& trackId) const;
  std::optional<std::string> batchOfTrack(const std::string& trackId,
                                          std::optional<std::string> path = std::nullopt) const;
  // The folder name for a batch; remembers it per source for good.
  std::string folderName(const std::optional<std::string>& source, const std::string& title);

  const InsertionMap<Batch>& batches() const { return batches_; }
  const InsertionMap<QueueItem>& items() const { return items_; }
  const std::map<std::string, std::string>& library() const { return library_; }
  const std::map<std::string, std::string>& folders() const { return folders_; }
  // The whole state as queue.json holds it.
  Json snapshot() const;
  // The same as compact JSON text.
  std::string snapshotText() const;
  // The items as a compact JSON array, from each item's text kept since its
  // last change; with `batchIds`, only the items of those batches.
  std::string itemsText(const std::set<std::string>* batchIds = nullptr) const;
  // The library as a compact JSON object.
  std::string libraryText() const;
  std::uint64_t getVersion() const { return changes_.version(); }
  std::function<void()> subscribe(std::function<void(const QueueChange&, std::uint64_t)> listener) {
    return changes_.subscribe(std::move(listener));
  }
  // Writes a pending save now and waits until the state is on disk (or the
  // write failed and a retry is armed): what a command answered must survive
  // a crash right after.
  Task<void> commit();
  // commit(), then waits for the playlist files due.
  Task<void> flush();
  // Told when saving queue.json starts failing.
  void onSaveFailed(std::function<void(const std::string& message)> listener) {
    file_.onWriteFailed(std::move(listener));
  }

 private:
  using ItemRef = std::shared_ptr<QueueItem>;
  void pump();
  Task<void> process(ItemRef item);
  Task<void> runItem(ItemRef item, std::shared_ptr<Batch> batch, Settings settings,
                     std::string work, CancelToken signal);
  Task<void> direct(ItemRef item, std::string folder, CancelToken signal);
  Task<void> retryLater(std::string key);
  Task<EnqueueCounts> enqueueTracks(EnqueueRequest request, bool keepPlace);
  // The batch and its items for tracks the library does not `have`, as one
  // change.
  EnqueueCounts addTracks(const EnqueueRequest& request, const std::set<std::string>& have,
                          const std::string& format, const std::string& downloadDir,
                          bool keepPlace);
  Task<SyncReport> runCheck(std::string batchId);
  Task<void> setAside(std::vector<std::string> keys, std::string folder);
  Task<void> followTitle(std::string folder, std::string oldTitle, std::string newTitle);
  Task<void> checkDownloadDir(std::string downloadDir, Dirs dirs);
  void handleFailure(QueueItem& item, std::exception_ptr error, bool cancelled);
  // Waits for the pacer's turn; throws QueueHeld while the queue is held.
  Task<void> engineTurn(CancelToken signal);
  void holdQueue(const QueuePause& pause);
  Task<void> resumeAt(std::uint64_t generation, std::int64_t until);

  // One change to the queue's records. Every record it hands out is saved
  // and reaches the views when the outermost change open ends, so a writer
  // can leave out neither. Never kept open across a wait: other runs'
  // changes would be held back with it.
  class Change {
   public:
    explicit Change(DownloadQueue& queue) : queue_(queue) { ++queue_.openChanges_; }
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    QueueItem& item(QueueItem& item);
    Batch& batch(Batch& batch);
    // The library's entry for the track moved.
    void library(const std::string& trackId);
    // The hold began, moved or ended.
    void pause() { queue_.pending_.pause = true; }
    void removeItem(const std::string& key);
    void removeBatch(const std::string& batchId);

   private:
    DownloadQueue& queue_;
  };
  // Reports what the changes marked and arms the delayed save.
  void changed();

  // The item's transitions, each a Change of its own or part of the one
  // open.
  void mark(QueueItem& item, const char* state);
  // How far the engine run or the download has come.
  void progress(QueueItem& item, int percent, std::optional<std::string> speed);
  // Queued again from the start of its work, among the ready keys. With
  // `url`, that recording is used as `chosenBy` says ("picked", "given");
  // without, a retry keeps the recording the item had, while a match anew
  // forgets all the finder chose (candidates included) but the user's pick.
  enum class Match { keep, anew };
  void requeue(QueueItem& item, Match match, const std::optional<std::string>& url = std::nullopt,
               const char* chosenBy = nullptr);
  // Back to queued, at its place among the ready keys, the run not counted.
  void holdItem(QueueItem& item);
  Task<void> recordTarget(QueueItem& item, std::string target);
  void finish(QueueItem& item, std::string path);
  void fail(QueueItem& item, std::string message, std::string failureClass);
  // The batch is done when none of its items is left to work.
  void settle(const std::string& batchId);
  std::string folderOf(const Batch& batch, const std::string& downloadDir) const;
  std::string newBatchId();
  Task<void> saveLater(std::int64_t delayMs);
  Task<void> saveNow();
  Task<void> removeStaleWork(std::set<std::string> unfinished);
  Task<void> write(std::string text);
  void appendItemsText(std::string& out, const std::set<std::string>* batchIds = nullptr) const;
  void appendLibraryText(std::string& out) const;
  // The batch's playlist file is (re)written soon, when the settings want one.
  void playlistDue(const std::string& batchId);
  Task<void> writePlaylists();

  HostClient& client_;
  SettingsStore& settings_;
  media::TrackEncoder& encoder_;
  PlayCache& playCache_;
  PipelineServices services_;
  JsonFileStore file_;

  InsertionMap<Batch> batches_;
  InsertionMap<QueueItem> items_;
  std::map<std::string, std::string> library_;
  std::map<std::string, std::string> folders_;
  std::deque<std::string> ready_;
  std::map<std::string, CancelSource> active_;
  std::optional<QueuePause> pause_;
  // Moves with every new hold, so that an older hold's timer ends nothing.
  std::uint64_t pauseGeneration_ = 0;
  EnginePacer pacer_;
  Future<void> loaded_;
  // What the changes open so far marked, and how many are open.
  QueueChange pending_;
  int openChanges_ = 0;
  Store<QueueChange> changes_;
  bool saveArmed_ = false;
  // Saves write the whole file; one at a time, in order.
  Serial writes_;
  mutable std::unordered_map<std::string, std::string> itemText_;
  mutable std::optional<std::string> libraryText_;
  mutable std::size_t lastSnapshotSize_ = 0;
  std::set<std::string> playlistsDue_;
  // The check of each batch under way; callers in the meantime join it.
  Shared<std::string, SyncReport> checks_;
  // Settled while no playlist file is due or being written.
  Future<void> playlistsWritten_;
  // Tells tasks still parked on a timer that the queue is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sondrel::pipeline
