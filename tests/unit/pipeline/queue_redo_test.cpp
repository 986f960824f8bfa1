// Downloading a track again by hand: a finished one is replaced in place,
// a running one starts over on the source the user picked.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/pipeline/download_queue.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

// A set, since the order of a directory listing is not fixed. Covers, lyrics and playlist files
// are left out by the .mp3 test.
std::set<std::string> audioIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".mp3") names.insert(entry.path().filename().string());
  return names;
}

finder::SourceCandidate candidate(const std::string& id) {
  finder::SourceCandidate picked;
  picked.url = "https://www.youtube.com/watch?v=" + id;
  return picked;
}

TEST(QueueRedo, AFinishedTrackDownloadedAgainReplacesItsOwnFile) {
  QueueKit kit;
  kit.start();
  const std::vector<std::pair<const char*, std::function<void(const QueueItem&)>>> cases = {
      {"retry", [&](const QueueItem& item) { kit.queue->retry(item.key); }},
      {"pick", [&](const QueueItem& item) { kit.queue->pick(item.key, candidate("other")); }},
  };
  kit.enqueue(kit.album({albumTrack(1, "First")}));
  QueueItem first = kit.item("trk1");
  ASSERT_EQ(first.state, "done");
  std::string folder = fs::path(*first.path).parent_path().string();
  auto files = audioIn(folder);
  ASSERT_EQ(files.size(), 1u);
  // Both ways act on the same item in turn, so the second also shows that the first left a track
  // that can be redone.
  for (const auto& [what, redo] : cases) {
    SCOPED_TRACE(what);
    std::size_t runs = kit.engineUrls.size();
    redo(kit.item("trk1"));
    kit.runUntilIdle();
    QueueItem again = kit.item("trk1");
    EXPECT_EQ(again.state, "done");
    EXPECT_EQ(again.path, first.path);
    EXPECT_EQ(kit.queue->library().at("trk1"), *first.path);
    EXPECT_EQ(audioIn(folder), files);
    // The path and the files would look the same had nothing happened; the one extra run shows
    // that the track was really fetched again.
    EXPECT_EQ(kit.engineUrls.size(), runs + 1);
  }
}

TEST(QueueRedo, APickWhileTheTrackRunsStopsThatRunAndStartsOnThePick) {
  QueueKit kit;
  kit.start();
  kit.engineHangs = true;
  // Goes to the queue directly, because the hanging engine keeps the batch from settling. The wait
  // for one engine run makes sure that the pick meets a running track.
  kit.loop.run(kit.queue->enqueue(kit.album({albumTrack(1, "First")})));
  kit.runUntil([&] { return kit.engineUrls.size() == 1; });
  // Cleared before the pick, or the new run would hang too.
  kit.engineHangs = false;
  kit.queue->pick(kit.item("trk1").key, candidate("picked"));
  kit.runUntilIdle();
  QueueItem picked = kit.item("trk1");
  EXPECT_EQ(picked.state, "done");
  EXPECT_EQ(picked.matchedBy, "picked");
  // The stopped run and the pick's run; the stopped one leaves no second audio file.
  ASSERT_EQ(kit.engineUrls.size(), 2u);
  EXPECT_EQ(kit.engineUrls.back(), candidate("picked").url);
  EXPECT_EQ(audioIn(fs::path(*picked.path).parent_path().string()).size(), 1u);
}

}  // namespace
}  // namespace sondrel::pipeline::testing
