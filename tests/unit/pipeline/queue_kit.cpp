/*
 * Builds the setting the queue and play tests run in: real encoder, cache and queue objects on a
 * test host, with a faked engine and finder and a local server for lyrics and covers. Tests set
 * the kit's fields to choose failures or hangs, call start, enqueue tracks, and read the recorded
 * calls and states. The run methods turn the app loop until a condition holds. ffmpeg and ffprobe
 * are run through the shell to make the sample media and to read tags and pictures back.
 */
#include "tests/unit/pipeline/queue_kit.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "core/pipeline/download_error.h"
#include "core/runtime/endpoints.h"

namespace sondrel::pipeline::testing {
namespace fs = std::filesystem;

// Returns what the command prints to standard output and throws if it ends with a non-zero status.
// The text goes to the shell as it stands, so paths must pass through shellQuoted first.
std::string shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::array<char, 4096> buffer;
  while (std::size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), read);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return output;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  // Inside single quotes the shell treats only the quote itself specially, so each one closes the
  // string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {
// The process id in the name keeps test programs running side by side from writing the same file.
// Within one process a file already there is used again. ffmpegArgs is left unquoted because the
// shell must split it into arguments.
std::string madeOnce(const std::string& name, const std::string& ffmpegArgs) {
  std::string path =
      fs::temp_directory_path() / ("sondrel-queue-" + std::to_string(getpid()) + "-" + name);
  if (!fs::exists(path)) shell("ffmpeg -v error -y " + ffmpegArgs + " " + shellQuoted(path));
  return path;
}
}  // namespace

const std::string& testAudio() {
  // A local static, so ffmpeg runs on the first call only and the returned reference stays valid
  // for later callers.
  static std::string path =
      madeOnce("source.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac -b:a 64k");
  return path;
}

const std::string& longAudio() {
  static std::string path =
      madeOnce("long.m4a", "-f lavfi -i anullsrc=r=22050:cl=mono -t 120 -c:a aac -b:a 16k");
  return path;
}

const std::string& testCover() {
  static std::string path = madeOnce("cover.jpg", "-f lavfi -i color=c=red:s=64x64 -frames:v 1");
  return path;
}

Json probeTags(const std::string& path) {
  Json probe = Json::parse(
      shell("ffprobe -v error -show_entries format_tags -of json " + shellQuoted(path)));
  Json tags = Json::object();
  // The case of tag names varies between audio formats, so keys are lowered and tests can use one
  // spelling. A file without tags gives an empty object.
  for (auto& [key, value] : probe["format"]["tags"].items()) {
    std::string lower = key;
    // tolower takes an unsigned char value; a negative char would be undefined behaviour.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tags[lower] = value;
  }
  return tags;
}

bool hasPicture(const std::string& path) {
  // An embedded cover appears as a video stream. ffprobe prints an index for each such stream, so
  // output of blanks and line ends alone means no picture.
  return shell("ffprobe -v error -select_streams v -show_entries stream=index -of csv=p=0 " +
               shellQuoted(path))
             .find_first_not_of(" \n") != std::string::npos;
}

// The id also decides the address the faked finder returns: number 1 gives trk1 and watch?v=trk1.
// The colon in the album title makes the cleaning of folder names visible, and the duration
// matches the one second of testAudio.
catalogue::Track albumTrack(int number, const std::string& title) {
  catalogue::Track track;
  track.id = "trk" + std::to_string(number);
  track.title = title;
  track.artists = {{"Artist", std::nullopt}};
  track.album = "Album: One";
  track.albumId = "alb1";
  track.durationMs = 1000;
  track.trackNumber = number;
  track.tracksCount = 2;
  track.year = 2020;
  return track;
}

QueueKit::QueueKit() : host(temp.path(), temp / "Music") {
  host.env()["SONDREL_DOWNLOAD_DIR"] = music();
  Endpoints::global().set({{"lrclib.net", server.baseUrl()}});
  server.on("GET", "/api/get",
            FixtureResponse::json(
                Json{{"syncedLyrics", "[00:00.50]La la"}, {"plainLyrics", "La la"}}.dump()));
  server.on("GET", "/cover.jpg", FixtureResponse::text(readWholeFile(testCover()), "image/jpeg"));
  // Makes the sample now, so that ffmpeg does not hold up the loop during the first faked fetch.
  testAudio();
}

QueueKit::~QueueKit() {
  stop();
  // Saves and holds still parked on a stopped clock go into the loop, which
  // ends them with itself; left on the clock they would never end.
  clock->endWaits();
  Endpoints::global().clear();
}

// Called once for the cache and once for the queue. The functions capture the kit, so both sets
// share its counters and settings, and the kit must outlive the objects that hold them.
PipelineServices QueueKit::services() {
  PipelineServices services;
  services.runEngine = [this](std::string url, std::string folder, std::string,
                              EngineProgress onProgress, CancelToken cancel,
                              std::string) -> Task<std::string> {
    // As the real run: one cancelled before it starts never starts.
    if (cancel.fired()) throw DownloadError::of("cancelled");
    engineUrls.push_back(url);
    // The hang comes after the address is recorded, so a test can wait for engineUrls to grow and
    // then cancel. The future is only ever rejected, by the cancel callback.
    if (engineHangs) {
      Future<void> never;
      auto registration = cancel.onCancel(
          [never]() mutable { never.reject(std::make_exception_ptr(Cancelled())); });
      co_await never.wait();
    }
    // A failure set for an address repeats on every run. Those in engineFailures are used up one
    // per run: with two entries, two runs fail and the third succeeds.
    if (auto failing = engineFailsFor.find(url); failing != engineFailsFor.end())
      throw DownloadError::of(failing->second);
    if (!engineFailures.empty()) {
      std::string failure = engineFailures.front();
      engineFailures.erase(engineFailures.begin());
      throw DownloadError::of(failure);
    }
    if (onProgress) onProgress(42.0, "1.50MiB/s");
    fs::create_directories(folder);
    fs::path source = engineSource.empty() ? testAudio() : engineSource;
    // A source set for this address wins over engineSource, which wins over testAudio. The copy
    // keeps the source's extension, so the default arrives as source.m4a.
    if (engineSources.contains(url)) source = engineSources[url];
    std::string fetched = folder + "/source" + source.extension().string();
    fs::copy_file(source, fetched, fs::copy_options::overwrite_existing);
    co_return fetched;
  };
  services.findSource = [this](catalogue::Track track, CancelToken) -> Task<finder::SourceMatch> {
    ++finderCalls;
    finder::SourceMatch match;
    // An unmatched track is reported through the result, not by throwing, and still names one near
    // candidate.
    if (unmatched.count(track.id)) {
      match.failureClass = "no_match";
      match.message = "No matching recording was found.";
      finder::SourceCandidate near;
      near.url = "https://www.youtube.com/watch?v=near-" + track.id;
      near.title = track.title + " (live)";
      near.provider = "youtube";
      match.candidates = {near};
      co_return match;
    }
    match.ok = true;
    match.url = "https://www.youtube.com/watch?v=" + track.id;
    match.matchedBy = matchedBy;
    match.confidence = 0.42;
    // Each pick is a copy of the match with another address, so it keeps the same matchedBy and
    // confidence.
    for (const auto& id : nextPicks) {
      finder::SourceMatch next = match;
      next.url = "https://www.youtube.com/watch?v=" + id;
      match.fallbacks.push_back(next);
    }
    co_return match;
  };
  services.completeSpotify = [](catalogue::Track track, CancelToken) -> Task<catalogue::Track> {
    track.albumArtist = track.albumArtist.value_or("Album Artist");
    co_return track;
  };
  services.listSource = [this](std::string source, CancelToken) -> Task<catalogue::SourceListing> {
    // Recorded before the hold, so a test can see the request while the listing is still waiting.
    // The failure is checked after the hold and can be set in the meantime.
    listed.push_back(source);
    if (listingHeld) co_await Future<void>(*listingHeld).wait();
    if (!listingFailure.empty()) throw std::runtime_error(listingFailure);
    co_return listing;
  };
  services.fetchLyrics = [this](catalogue::Track track, CancelToken cancel) {
    return lyrics.fetchLyrics(std::move(track), std::move(cancel));
  };
  return services;
}

void QueueKit::start() {
  // The queue takes references to the encoder and the cache, so both are made first and stop
  // releases them last.
  encoder = std::make_unique<media::TrackEncoder>(host);
  play = std::make_unique<PlayCache>(client, services());
  queue = std::make_unique<DownloadQueue>(client, settings, *encoder, *play, services());
  // Subscribed before restore, so changes during the restore are recorded too. A changed key whose
  // item is gone from the queue is skipped.
  unsubscribe_ = queue->subscribe([this](const QueueChange& change, std::uint64_t) {
    for (const auto& key : change.items)
      if (const QueueItem* item = queue->items().find(key))
        states.emplace_back(item->state, item->progress);
  });
  // The queue reads the settings itself before its first item starts.
  loop.run(queue->restore());
}

void QueueKit::stop() {
  // Makes a second call harmless: the destructor calls stop even when a test has done so or never
  // called start.
  if (!queue) return;
  loop.run(queue->flush());
  // The subscription is ended while the queue it belongs to still exists.
  unsubscribe_();
  queue.reset();
  play.reset();
  encoder.reset();
}

// The counts describe what was accepted; the work itself is then run until the queue rests, so
// tests can look at the outcome at once.
EnqueueCounts QueueKit::enqueue(EnqueueRequest request) {
  auto counts = loop.run(queue->enqueue(std::move(request)));
  runUntilIdle();
  return counts;
}

EnqueueRequest QueueKit::album(std::vector<catalogue::Track> tracks,
                               std::optional<std::string> format) {
  EnqueueRequest request;
  request.source = "album:alb1";
  request.title = "Album: One";
  request.tracks = std::move(tracks);
  for (auto& track : request.tracks) track.cover = server.baseUrl() + "/cover.jpg";
  request.format = std::move(format);
  return request;
}

void QueueKit::runUntilIdle() {
  runUntil([this] {
    bool settled = true;
    for (const auto& batch : queue->batches()) settled &= batch->done;
    // Done batches alone are not enough, as the queue may still be busy. Waiting for a retry and
    // being paused also count as rest, since neither state has unfinished batches that this loop
    // could complete.
    return (settled && !queue->busy()) || waitingRetry() || held();
  });
}

// True when the queue is paused and nothing is under way: each item is either still queued or in a
// final state.
bool QueueKit::held() const {
  if (!queue->pause()) return false;
  for (const auto& item : queue->items())
    if (item->state != itemState::queued && !isTerminal(item->state)) return false;
  return true;
}

// True only if at least one item waits for its retry and every other item is final. A queued item
// with no error has yet to start, so it makes this false.
bool QueueKit::waitingRetry() const {
  for (const auto& item : queue->items())
    if (item->state != itemState::queued && !isTerminal(item->state)) return false;
  bool retrying = false;
  for (const auto& item : queue->items()) {
    if (item->state != itemState::queued) continue;
    if (!(item->error && item->error->ends_with(kRetrying))) return false;
    retrying = true;
  }
  return retrying;
}

void QueueKit::runUntil(const std::function<bool()>& done) {
  loop.run([&]() -> Task<void> {
    // Real time, not the fake clock. After 60 seconds the wait ends without an error, so callers
    // check the state they need themselves.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) co_await yieldNow();
  }());
}

// Returns a copy, which stays as it was when the queue moves on. If a track was enqueued twice,
// the first item found is returned.
QueueItem QueueKit::item(const std::string& trackId) const {
  for (const auto& item : queue->items())
    if (item->track.id == trackId) return *item;
  throw std::runtime_error("no item for " + trackId);
}

Json QueueKit::savedQueue() {
  // Writes out pending saves first, so the file read below holds the current state.
  loop.run(queue->flush());
  return Json::parse(readWholeFile(temp / "data/queue.json"));
}

}  // namespace sondrel::pipeline::testing
