// The download queue's costs that grow with history: restoring and writing
// queue.json for a queue of 10,000 items (each with its whole track record)
// and a library of 80,000 files, and enqueueing a 1,000-track playlist.

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/ordinary_track.h"
#include "core/pipeline/download_queue.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace {

using namespace sondrel;
using namespace sondrel::pipeline;
using Wall = std::chrono::steady_clock;

constexpr int kItems = 10'000;
constexpr int kPlaylist = 1'000;
constexpr int kSaves = 10;
constexpr int kLibrary = 80'000;

// A queue that never gets past matching: the costs measured are the queue's own.
PipelineServices idleServices() {
  PipelineServices services;
  services.findSource = [](catalogue::Track, CancelToken cancel) -> Task<finder::SourceMatch> {
    Future<void> never;
    auto stop =
        cancel.onCancel([never]() mutable { never.reject(std::make_exception_ptr(Cancelled())); });
    co_await never.wait();
    co_return finder::SourceMatch{};
  };
  return services;
}

double ms(Wall::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main() {
  testing::TempFolder temp;
  testing::TestHost host(temp.path(), temp / "Music");
  std::filesystem::create_directories(temp / "data");
  Json items = Json::array();
  for (int n = 0; n < kItems; ++n) {
    QueueItem item;
    item.key = "b1:" + bench::ordinaryTrack(n).id;
    item.batchId = "b1";
    item.track = bench::ordinaryTrack(n);
    item.index = n;
    item.state = itemState::done;
    item.progress = 100;
    item.path = temp / "Music/Batch/" + std::to_string(n) + ".mp3";
    item.attempts = 1;
    item.sourceUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    item.matchedBy = "ytmusic_song";
    items.push_back(item);
  }
  Batch batch{"b1", "playlist:x", "Batch", std::nullopt, 1, true, temp / "Music/Batch",
              {},   {},           {},      {},           {}};
  std::string library = "{";
  for (int n = 0; n < kLibrary; ++n) {
    if (n > 0) library += ",";
    library += "\"" + bench::ordinaryTrack(kItems + kPlaylist + n).id + "\":\"" + temp.path() +
               "/Music/Library/" + std::to_string(n) + ".mp3\"";
  }
  library += "}";
  // Written as text: building the library as an ordered JSON object would
  // itself take as long as the restore once did.
  std::string rest = Json{{"batches", Json::array({batch})}, {"items", items}}.dump();
  testing::writeWholeFile(temp / "data/queue.json",
                          "{\"library\":" + library + "," + rest.substr(1));

  AppLoop loop;
  HostClient client(host);
  SettingsStore settings(host);
  media::TrackEncoder encoder(host);
  PlayCache play(client, idleServices());
  DownloadQueue queue(client, settings, encoder, play, idleServices());
  loop.run(settings.loadSettings());
  auto restoring = Wall::now();
  loop.run(queue.restore());
  std::printf("restore of %d items and a library of %d files: %.1f ms\n", kItems,
              static_cast<int>(queue.library().size()), ms(Wall::now() - restoring));

  double total = 0, worst = 0;
  for (int run = 0; run < kSaves; ++run) {
    queue.cancelBatch("b1");  // a change, so that a save is due
    auto start = Wall::now();
    loop.run(queue.flush());
    double took = ms(Wall::now() - start);
    total += took;
    worst = std::max(worst, took);
  }
  auto bytes = std::filesystem::file_size(temp / "data/queue.json");
  std::printf(
      "save of %d items (%.1f MB): mean %.1f ms, worst %.1f ms over %d saves (target <= 50 ms)\n",
      kItems, static_cast<double>(bytes) / 1e6, total / kSaves, worst, kSaves);

  EnqueueRequest playlist;
  playlist.source = "playlist:big";
  playlist.title = "Big playlist";
  for (int n = 0; n < kPlaylist; ++n) playlist.tracks.push_back(bench::ordinaryTrack(kItems + n));
  auto start = Wall::now();
  auto counts = loop.run(queue.enqueue(playlist));
  std::printf("enqueue of a %d-track playlist beside %d items: %.1f ms (%d queued)\n", kPlaylist,
              kItems, ms(Wall::now() - start), counts.queued);
  for (const auto& entry : queue.batches()) queue.cancelBatch(entry->id);
  loop.run(queue.flush());
  return 0;
}
