// Working one item: complete the track, find or take over its source, run
// the engine, encode and tag, and place the file; failures are classed and
// the transient ones tried once more a little later.

#include <algorithm>
#include <asio/detached.hpp>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/finder/length_tolerance.h"
#include "core/media/cover_mime.h"
#include "core/pipeline/download_error.h"
#include "core/pipeline/download_queue.h"
#include "core/pipeline/engine_output.h"
#include "core/pipeline/lyrics.h"
#include "core/pipeline/naming.h"
#include "core/runtime/clock.h"
#include "core/runtime/http.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

// Cover art is a nicety: one retry, and any failure means no cover.
Task<std::optional<Bytes>> fetchCover(std::optional<std::string> url, CancelToken signal) {
  if (!url || url->empty()) co_return std::nullopt;
  try {
    http::RequestOptions options;
    options.retries = 1;
    options.signal = signal;
    co_return co_await http::getBytes(*url, options);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  if (text && !text->empty()) return text;
  return std::nullopt;
}

media::TagRecord tagsFor(const catalogue::Track& track, const std::optional<Bytes>& cover,
                         const std::optional<Lyrics>& lyrics) {
  media::TagRecord tags;
  tags.title = track.title;
  tags.artist = catalogue::joinArtistNames(track.artists);
  tags.album = track.album;
  tags.albumArtist = nonEmpty(track.albumArtist);
  if (!tags.albumArtist && !track.artists.empty()) tags.albumArtist = track.artists.front().name;
  if (track.trackNumber) {
    tags.track = std::to_string(*track.trackNumber);
    if (track.tracksCount) *tags.track += "/" + std::to_string(*track.tracksCount);
  }
  if (track.discNumber) tags.disc = std::to_string(*track.discNumber);
  if (track.year) {
    tags.year = std::to_string(*track.year);
  } else if (track.date && !track.date->empty()) {
    tags.year = track.date->substr(0, 4);
  }
  tags.isrc = track.isrc;
  if (cover) tags.cover = media::CoverImage{media::coverMime(*cover), *cover};
  if (lyrics) tags.lyrics = lyrics->plain;
  return tags;
}

bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// What the fetched file held, so nobody takes the converted file for more.
void noteSource(QueueItem& item, const std::optional<media::SourceQuality>& source) {
  item.sourceCodec = source ? std::optional(source->codec) : std::nullopt;
  item.sourceBitrate = source ? source->bitrate : std::nullopt;
  item.sourceRate = source ? source->sampleRate : std::nullopt;
}

// A run stopped before its engine run because the queue is held.
struct QueueHeld : std::exception {
  const char* what() const noexcept override { return "held"; }
};

bool isHeld(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const QueueHeld&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The item takes a finder's pick as its source.
void take(QueueItem& item, const finder::SourceMatch& pick) {
  item.sourceUrl = pick.url;
  item.matchedBy = pick.matchedBy;
  item.matchConfidence = pick.confidence;
  item.candidates.reset();
}

// The picked upload's listed length minus the track's, when the finder's
// answer is at hand.
std::optional<std::int64_t> statedDifference(const QueueItem& item,
                                             const std::optional<finder::SourceMatch>& match,
                                             std::int64_t seconds) {
  if (!match || !item.sourceUrl) return std::nullopt;
  auto differenceOf = [&](const finder::SourceMatch& pick) -> std::optional<std::int64_t> {
    if (pick.url != *item.sourceUrl || !pick.candidate || !pick.candidate->duration) {
      return std::nullopt;
    }
    return *pick.candidate->duration - seconds;
  };
  if (auto difference = differenceOf(*match)) return difference;
  for (const auto& fallback : match->fallbacks) {
    if (auto difference = differenceOf(fallback)) return difference;
  }
  return std::nullopt;
}

// True when the fetched audio runs further from the track's length than the
// strategy that picked its video allows.
bool fetchedAnotherRecording(const QueueItem& item, const std::optional<finder::SourceMatch>& match,
                             const std::optional<media::SourceQuality>& source) {
  if (!item.matchedBy || !item.track.durationMs || !source || !source->durationMs) return false;
  std::int64_t seconds = std::llround(static_cast<double>(*item.track.durationMs) / 1000.0);
  auto tolerance =
      finder::fileLengthTolerance(*item.matchedBy, statedDifference(item, match, seconds));
  if (!tolerance) return false;
  return std::llabs(*source->durationMs - *item.track.durationMs) > *tolerance * 1000;
}

// The finder's first pick, then its next ones, that was not yet rejected.
const finder::SourceMatch* nextPick(const finder::SourceMatch& match,
                                    const std::set<std::string>& rejected) {
  if (match.ok && !rejected.contains(match.url)) return &match;
  for (const auto& fallback : match.fallbacks) {
    if (!rejected.contains(fallback.url)) return &fallback;
  }
  return nullptr;
}

// A new file's path in the batch folder; a name that would lead out of it
// fails the item instead.
std::string placedBelow(const std::string& folder, std::initializer_list<std::string_view> parts) {
  std::string path = folder;
  for (auto part : parts) path = paths::join({path, part});
  if (!paths::liesBelow(path, folder))
    throw DownloadError(path + " is not inside " + folder, "unknown");
  return path;
}

DownloadError asDownloadError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DownloadError& known) {
    return known;
  } catch (const std::exception& other) {
    return DownloadError(other.what(), "unknown");
  } catch (...) {
    return DownloadError("unknown error", "unknown");
  }
}

// A host failure's text with the folder it concerns, unless it names it.
std::string namingFolder(const std::string& folder, const std::string& reason) {
  if (reason.find(folder) != std::string::npos) return reason;
  return folder + ": " + reason;
}

}  // namespace

// The download folder is made when missing, but only where its parent is:
// on a drive that is not there it would be made on the disk below. The
// default folder may be made whole.
Task<void> DownloadQueue::checkDownloadDir(std::string downloadDir, Dirs dirs) {
  Host& host = client_.host();
  if (co_await host.exists(downloadDir)) co_return;
  if (Json(downloadDir) == defaultSettings(dirs)["downloadDir"]) co_return;
  std::string parent = paths::dirname(downloadDir);
  if (!co_await host.exists(parent))
    throw DownloadError(
        "The download folder " + downloadDir + " cannot be made: " + parent + " does not exist",
        "unknown");
}

void DownloadQueue::mark(QueueItem& item, const char* state) {
  Change change(*this);
  change.item(item).state = state;
  item.progress = item.state == itemState::done || item.state == itemState::skipped ? 100 : 0;
  if (item.state != itemState::downloading) item.speed.reset();
}

void DownloadQueue::progress(QueueItem& item, int percent, std::optional<std::string> speed) {
  Change change(*this);
  change.item(item).progress = percent;
  item.speed = std::move(speed);
}

// Crash consistency: the path a file is about to take is written to
// queue.json before the file moves there. A restart that finds the item
// unfinished runs it again and, the path being its `replaces`, writes over
// that same file: whenever the process dies, each track is in its folder
// once. The record's `path` and state follow with the usual delayed save.
Task<void> DownloadQueue::recordTarget(QueueItem& item, std::string target) {
  Change(*this).item(item).replaces = std::move(target);
  co_await saveNow();
}

void DownloadQueue::finish(QueueItem& item, std::string path) {
  Change change(*this);
  change.item(item).path = path;
  item.replaces.reset();
  item.error.reset();
  library_[item.track.id] = std::move(path);
  change.library(item.track.id);
  mark(item, itemState::done);
}

void DownloadQueue::fail(QueueItem& item, std::string message, std::string failureClass) {
  Change change(*this);
  change.item(item).error = std::move(message);
  item.failureClass = std::move(failureClass);
  mark(item, itemState::failed);
}

void DownloadQueue::settle(const std::string& batchId) {
  Batch* batch = batches_.find(batchId);
  if (!batch) return;
  Change change(*this);
  bool done = true;
  for (const auto& item : items_)
    if (item->batchId == batchId && !isTerminal(item->state)) done = false;
  if (batch->done != done) change.batch(*batch);
  if (done && !batch->done) playlistDue(batchId);
  batch->done = done;
}

void DownloadQueue::pump() {
  int limit = SettingsView{settings_.store().get()}.concurrency();
  std::deque<std::string> stillRunning;
  // While YouTube holds the queue only episodes, from their own hosts, start.
  std::deque<std::string> held;
  while (static_cast<int>(active_.size()) < limit && !ready_.empty()) {
    std::string key = ready_.front();
    ready_.pop_front();
    ItemRef item = items_.share(key);
    if (!item || item->state != itemState::queued) continue;
    if (!batches_.find(item->batchId)) continue;
    if (pause_ && !item->track.direct) {
      held.push_back(key);
      continue;
    }
    // Queued again while its last run is closing: it starts once that run ends.
    if (active_.count(key)) {
      stillRunning.push_back(key);
      continue;
    }
    active_.emplace(key, CancelSource());
    ++Change(*this).item(*item).attempts;
    asio::co_spawn(AppLoop::current().executor(), process(item), asio::detached);
  }
  ready_.insert(ready_.begin(), held.begin(), held.end());
  ready_.insert(ready_.begin(), stillRunning.begin(), stillRunning.end());
}

Task<void> DownloadQueue::process(ItemRef item) {
  auto alive = alive_;
  std::string key = item->key;
  CancelToken signal = active_.at(key).token();
  auto batch = batches_.share(item->batchId);
  std::string work;
  std::exception_ptr error;
  try {
    Settings settings = co_await settings_.loadSettings();
    Dirs dirs = co_await client_.host().dirs();
    work = paths::join({dirs.temp, tempName(key)});
    if (item->track.direct) {
      co_await checkDownloadDir(SettingsView{settings}.downloadDir(), dirs);
      co_await direct(item, folderOf(*batch, SettingsView{settings}.downloadDir()), signal);
    } else {
      co_await runItem(item, batch, settings, work, signal);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!*alive) co_return;
  if (error) handleFailure(*item, error, signal.fired());
  if (!work.empty()) {
    try {
      co_await client_.host().removePath(work);
    } catch (const std::exception&) {
    }
  }
  if (!*alive) co_return;
  // Only now may a new run of the key start: it reuses the same work folder.
  active_.erase(key);
  settle(item->batchId);
  pump();
}

void DownloadQueue::handleFailure(QueueItem& item, std::exception_ptr error, bool cancelled) {
  if (cancelled) {
    // Queued again by the user while this run was ending: the new run wins,
    // and the closing pump starts it.
    if (!isTerminal(item.state) && item.state != itemState::queued) {
      mark(item, itemState::cancelled);
    }
    return;
  }
  if (isHeld(error)) return holdItem(item);
  DownloadError failure = asDownloadError(error);
  if (auto pause = pauseFor(failure, nowMs())) {
    holdItem(item);
    return holdQueue(*pause);
  }
  if (isRetried(failure.failureClass) && item.attempts < 2) {
    Change change(*this);
    mark(item, itemState::queued);
    change.item(item).error = std::string(failure.what()) + kRetrying;
    asio::co_spawn(AppLoop::current().executor(), retryLater(item.key), asio::detached);
    return;
  }
  fail(item, failure.what(), failure.failureClass);
}

void DownloadQueue::holdItem(QueueItem& item) {
  Change change(*this);
  mark(item, itemState::queued);
  // The block is the site's, not the item's: it keeps its retries.
  change.item(item).attempts = std::max(0, item.attempts - 1);
  std::uint64_t rank = items_.rank(item.key);
  auto before = std::find_if(ready_.begin(), ready_.end(),
                             [&](const std::string& key) { return items_.rank(key) > rank; });
  ready_.insert(before, item.key);
}

void DownloadQueue::holdQueue(const QueuePause& pause) {
  QueuePause next = pause_ ? laterPause(*pause_, pause) : pause;
  if (pause_ == next) return;
  pause_ = next;
  Change(*this).pause();
  std::uint64_t generation = ++pauseGeneration_;
  if (next.until)
    asio::co_spawn(AppLoop::current().executor(), resumeAt(generation, *next.until),
                   asio::detached);
}

Task<void> DownloadQueue::resumeAt(std::uint64_t generation, std::int64_t until) {
  auto alive = alive_;
  for (std::int64_t left = until - nowMs(); left > 0; left = until - nowMs()) {
    co_await sleep(left);
    if (!*alive || generation != pauseGeneration_) co_return;
  }
  if (!*alive || generation != pauseGeneration_) co_return;
  resumeNow();
}

void DownloadQueue::resumeNow() {
  if (!pause_) return;
  pause_.reset();
  ++pauseGeneration_;
  Change(*this).pause();
  pump();
}

Task<void> DownloadQueue::engineTurn(CancelToken signal) {
  for (;;) {
    if (pause_) throw QueueHeld();
    std::int64_t now = nowMs();
    std::int64_t at = pacer_.nextStart(now);
    if (at <= now) {
      pacer_.started(now);
      co_return;
    }
    co_await sleep(at - now, signal);
  }
}

Task<void> DownloadQueue::retryLater(std::string key) {
  auto alive = alive_;
  co_await sleep(kRetryDelayMs);
  if (!*alive) co_return;
  QueueItem* item = items_.find(key);
  if (!item || item->state != itemState::queued) co_return;
  ready_.push_back(key);
  pump();
}

Task<void> DownloadQueue::runItem(ItemRef item, std::shared_ptr<Batch> batch, Settings settings,
                                  std::string work, CancelToken signal) {
  SettingsView view{settings};
  // A cancelled run never moves its item again: the user may have queued it
  // anew meanwhile. Every step that waits is followed by a check.
  signal.throwIfFired();
  mark(*item, itemState::matching);
  bool apple = item->track.id.rfind("apple:", 0) == 0;
  const CompleteTrack& complete = apple ? services_.completeApple : services_.completeSpotify;
  if (complete) {
    catalogue::Track completed = co_await complete(item->track, signal);
    Change(*this).item(*item).track = std::move(completed);
  }
  signal.throwIfFired();

  std::optional<PlayFile> played;
  if (!item->sourceUrl) {
    played = co_await playCache_.cachedPlayFile(item->track.id);
    signal.throwIfFired();
    if (played) {
      Change change(*this);
      change.item(*item).sourceUrl = played->sourceUrl;
      item->matchedBy = "played";
      item->matchConfidence.reset();
    }
  }
  // The finder's answer, once this run has asked for it: the next picks to
  // try when a fetched file is another recording.
  std::optional<finder::SourceMatch> match;
  if (!item->sourceUrl) {
    match = co_await services_.findSource(item->track, signal);
    signal.throwIfFired();
    if (!match->ok) {
      Change change(*this);
      change.item(*item).candidates = match->candidates;
      fail(*item, match->message, match->failureClass);
      co_return;
    }
    take(Change(*this).item(*item), *match);
  }

  // The wait for the pacer's turn is still part of finding the source.
  if (!played) co_await engineTurn(signal);
  mark(*item, itemState::downloading);
  catalogue::Track track = item->track;
  Future<std::optional<Lyrics>> lyrics;
  if (view.lyrics() && services_.fetchLyrics) {
    lyrics = spawn(services_.fetchLyrics(track, signal));
  } else {
    lyrics.resolve(std::nullopt);
  }
  Future<std::optional<Bytes>> cover = spawn(fetchCover(track.cover, signal));

  media::EncodeResult result;
  std::set<std::string> rejected;
  for (;;) {
    std::string audio;
    if (played) {
      audio = played->path;
    } else {
      auto alive = alive_;
      EngineProgress onProgress = [this, alive, item](double percent,
                                                      std::optional<std::string> speed) {
        if (!*alive || item->state != itemState::downloading) return;
        progress(*item, std::max(item->progress, static_cast<int>(std::lround(percent))),
                 std::move(speed));
      };
      audio = co_await services_.runEngine(*item->sourceUrl, work, kAudioFormat, onProgress, signal,
                                           "download");
      signal.throwIfFired();
    }

    mark(*item, itemState::encoding);
    std::optional<Bytes> coverBytes = co_await cover.wait();
    std::optional<Lyrics> found = co_await lyrics.wait();
    std::optional<std::string> encodeError;
    try {
      result = co_await encoder_.encodeTrack(audio, tagsFor(track, coverBytes, found),
                                             item->format.empty() ? "mp3" : item->format);
    } catch (const std::exception& failure) {
      encodeError = failure.what();
    }
    if (encodeError) throw DownloadError("Could not decode the audio: " + *encodeError, "decode");
    if (!fetchedAnotherRecording(*item, match, result.source)) break;

    // A video whose listed length was wrong, or a compilation: try the next
    // pick, else leave the choice to the user.
    rejected.insert(*item->sourceUrl);
    co_await client_.host().removePath(audio);
    signal.throwIfFired();
    if (!match) {
      match = co_await services_.findSource(item->track, signal);
      signal.throwIfFired();
    }
    const finder::SourceMatch* next = nextPick(*match, rejected);
    if (!next) {
      finder::Candidates left;
      for (const auto& candidate : match->candidates) {
        if (!rejected.contains(candidate.url)) left.push_back(candidate);
      }
      Change change(*this);
      change.item(*item).candidates = std::move(left);
      DownloadError none = DownloadError::of("no_match");
      fail(*item, none.what(), none.failureClass);
      co_return;
    }
    take(Change(*this).item(*item), *next);
    co_await engineTurn(signal);
    mark(*item, itemState::downloading);
  }
  noteSource(Change(*this).item(*item), result.source);
  std::optional<Lyrics> found = co_await lyrics.wait();

  Host& host = client_.host();
  std::string target;
  if (item->replaces && endsWith(*item->replaces, "." + result.ext)) {
    target = *item->replaces;
  } else {
    int number = item->number.value_or(item->index + 1);
    std::string folder = folderOf(*batch, view.downloadDir());
    target = co_await uniquePath(
        host, placedBelow(folder, {item->subfolder.value_or(""),
                                   trackFileName(track, number) + "." + result.ext}));
  }
  // Queued again by the user (another source picked) while this run went on:
  // its file is not the one wanted.
  if (signal.fired() && item->state == itemState::queued) throw Cancelled();
  // Checked as the file is placed, so that the steps before the engine keep
  // their order.
  co_await checkDownloadDir(view.downloadDir(), co_await host.dirs());
  // Written in the work folder first: the music folder never holds half a file.
  std::string out = paths::join({work, "out." + result.ext});
  co_await host.writeFile(out, std::move(result.bytes));
  co_await recordTarget(*item, target);
  try {
    co_await host.moveFile(out, target);
  } catch (const HostError& error) {
    throw DownloadError(namingFolder(paths::dirname(target), error.what()), "unknown");
  }
  if (found && found->synced) {
    // The audio is in place; a lyrics file that cannot be written is not worth a retry.
    try {
      co_await host.writeText(lyricsPath(target), lrcText(track, *found->synced));
    } catch (const std::exception&) {
    }
  }
  finish(*item, target);
}

Task<void> DownloadQueue::direct(ItemRef item, std::string folder, CancelToken signal) {
  std::string name = episodeFileName(item->track.direct->fileName);
  std::string target;
  // As with tracks, only a file of the same kind is written over.
  if (item->replaces && endsWith(*item->replaces, name.substr(name.rfind('.')))) {
    target = *item->replaces;
  } else {
    target = co_await uniquePath(client_.host(), placedBelow(folder, {name}));
  }
  co_await recordTarget(*item, target);
  mark(*item, itemState::downloading);
  auto alive = alive_;
  DownloadOptions options;
  options.signal = signal;
  options.onProgress = [this, alive, item](std::int64_t received,
                                           std::optional<std::int64_t> total) {
    if (!*alive || !total || *total <= 0) return;
    progress(*item,
             static_cast<int>(
                 std::lround(static_cast<double>(received) * 100.0 / static_cast<double>(*total))),
             std::nullopt);
  };
  // The host is asked to cancel only jobs it has begun, so a cancel that came
  // while the target was looked for or recorded must stop this one here.
  signal.throwIfFired();
  co_await client_.download(item->track.direct->url, target, options);
  finish(*item, target);
}

}  // namespace sondrel::pipeline
