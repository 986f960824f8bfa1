// What the page's view of the download queue costs as the history grows:
// building and sending queue_snapshot for 1,000 batches of 10 items, and the
// event one progress tick sends beside a history of 100 and of 10,000 items.

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/ordinary_track.h"
#include "core/app/app_service.h"
#include "core/runtime/clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace {

using namespace sondrel;
using namespace sondrel::pipeline;
using Wall = std::chrono::steady_clock;

// The history's size follows from this: 10 batches give 100 items and 1,000 give 10,000. Track
// numbers in writeHistory() and measure() are also counted in steps of it, so that ids stay
// distinct.
constexpr int kItemsPerBatch = 10;
constexpr int kSnapshots = 10;

// A finished history of `batches` batches in queue.json.
void writeHistory(const testing::TempFolder& temp, int batches) {
  // The three parts share keys: an item points to its batch through batchId, and library maps a
  // track id to the same path the item holds.
  Json batchList = Json::array(), items = Json::array(), library = Json::object();
  for (int b = 0; b < batches; ++b) {
    std::string id = "batch" + std::to_string(b);
    std::string folder = temp / ("Music/Batch " + std::to_string(b));
    batchList.push_back(Batch{id,
                              "album:" + id,
                              "Batch " + std::to_string(b),
                              std::nullopt,
                              1'700'000'000'000 + b,
                              true,
                              folder,
                              {},
                              {},
                              {},
                              {},
                              {}});
    for (int i = 0; i < kItemsPerBatch; ++i) {
      // Numbers run on across batches, so no two items share a track: batch 3, item 4 is track 34.
      int n = b * kItemsPerBatch + i;
      QueueItem item;
      item.track = bench::ordinaryTrack(n);
      item.key = id + ":" + item.track.id;
      item.batchId = id;
      item.index = i;
      item.state = itemState::done;
      item.progress = 100;
      item.path = folder + "/" + std::to_string(i) + ".mp3";
      item.attempts = 1;
      item.sourceUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
      item.matchedBy = "ytmusic_song";
      library[item.track.id] = *item.path;
      items.push_back(item);
    }
  }
  // The folder has to exist before the file can be written into it.
  std::filesystem::create_directories(temp / "data");
  testing::writeWholeFile(
      temp / "data/queue.json",
      Json{{"batches", batchList}, {"items", items}, {"library", library}}.dump());
}

// The engine reports one progress tick, then runs until cancelled.
PipelineServices tickingServices(bool& ticked) {
  PipelineServices services;
  // Matching answers at once with a url built from the track's id, so a new item goes straight on
  // to runEngine.
  services.findSource = [](catalogue::Track track, CancelToken) -> Task<finder::SourceMatch> {
    finder::SourceMatch match;
    match.ok = true;
    match.url = "https://www.youtube.com/watch?v=" + track.id;
    match.matchedBy = "ytmusic_song";
    co_return match;
  };
  // ticked is held by reference and set only after onProgress has returned, so whoever sees it
  // true knows the tick has been reported.
  services.runEngine = [&ticked](std::string, std::string, std::string, EngineProgress onProgress,
                                 CancelToken cancel, std::string) -> Task<std::string> {
    onProgress(42.0, "1.50MiB/s");
    ticked = true;
    Future<void> never;
    // Cancelling rejects the captured future, which ends the wait below by throwing Cancelled.
    // Without it the item would hold its engine run open for good.
    auto stop =
        cancel.onCancel([never]() mutable { never.reject(std::make_exception_ptr(Cancelled())); });
    co_await never.wait();
    co_return "";
  };
  return services;
}

double ms(Wall::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// tickBytes stays 0 if no queue event was found. snapshotBytes is the size from the last run,
// while the two times are means over all runs.
struct Measured {
  std::size_t tickBytes = 0;
  std::size_t snapshotBytes = 0;
  double snapshotBuildMs = 0;  // mean of the command's answer
  double snapshotSendMs = 0;   // mean of turning it into text
};

Measured measure(int batches) {
  testing::TempFolder temp;
  testing::TestHost host(temp.path(), temp / "Music");
  // The history reaches the queue only through the file, so it must be on disk before
  // core.start().
  writeHistory(temp, batches);
  AppLoop loop;
  // Declared ahead of core because the engine function writes to it through a reference for as
  // long as core may run downloads.
  bool ticked = false;
  app::Core core(host, [&ticked](EngineManager&, HostClient&, LyricsLookup&, const SettingsStore&) {
    return tickingServices(ticked);
  });
  loop.run(core.start());
  app::AppService app(core, nullptr);

  Measured result;
  for (int run = 0; run < kSnapshots; ++run) {
    auto start = Wall::now();
    auto answer = loop.run(app.commands().call("queue_snapshot", Json::object()));
    auto built = Wall::now();
    std::string text = app::answerText(answer);
    // Each run adds its share of the mean: with 10 runs, a 20 ms build adds 2 ms.
    result.snapshotBuildMs += ms(built - start) / kSnapshots;
    result.snapshotSendMs += ms(Wall::now() - built) / kSnapshots;
    result.snapshotBytes = text.size();
  }

  EnqueueRequest request;
  request.source = "album:new";
  request.title = "New";
  // The first number the history left free: 10 batches use tracks 0 to 99, so this is track 100
  // and its id is not in the library.
  request.tracks = {bench::ordinaryTrack(batches * kItemsPerBatch)};
  loop.run(core.queue().enqueue(request));
  // The coroutine reads its captures through this temporary closure, which lives until the end of
  // the full expression. That is long enough only because loop.run() finishes the task within it.
  loop.run([&]() -> Task<void> {
    while (!ticked) co_await yieldNow();
    // Changes close together go out as one event, a gathering window later.
    co_await sleep(app::QueueEvents::kGatherMs);
  }());
  // The last queue event is the tick's.
  for (const auto& event : app.events().waitAfter(0, std::chrono::milliseconds(0)).events)
    if (event.name == "queue") result.tickBytes = event.data.size();
  // The engine task is still waiting at this point and ends only by being cancelled. The flush
  // afterwards runs while the temp folder still exists.
  for (const auto& batch : core.queue().batches()) core.queue().cancelBatch(batch->id);
  loop.run(core.flush());
  return result;
}

}  // namespace

// Both measurements take the same path and differ only in the length of the history, so any gap
// between the two tick sizes comes from the history or from longer numbers in ids.
int main() {
  Measured small = measure(10);
  Measured large = measure(1'000);
  std::printf(
      "queue_snapshot of 1000 batches, 10000 items: %.1f MB, built in %.1f ms, "
      "as text in %.1f ms (mean of %d)\n",
      static_cast<double>(large.snapshotBytes) / 1e6, large.snapshotBuildMs, large.snapshotSendMs,
      kSnapshots);
  std::printf("one progress tick's event: %zu bytes beside 100 items, %zu bytes beside 10000\n",
              small.tickBytes, large.tickBytes);
  return 0;
}
