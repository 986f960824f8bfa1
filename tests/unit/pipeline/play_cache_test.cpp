/*
 * Checks the cache that fetches a recording for playing, with the finder and the engine faked by
 * QueueKit. The kit's counters show how many fetches really ran behind the calls. Concurrent
 * callers share one fetch, later ones use the stored file, and cancelled fetches leave no entry
 * behind. A missing source and the preview address are checked at the end.
 */
#include "core/pipeline/play_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

class PlayCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { kit.start(); }
  QueueKit kit;
};

TEST_F(PlayCacheTest, CallersShareOneFetchAndReplaysUseTheStoredFile) {
  catalogue::Track track = albumTrack(1, "First");
  auto both = [&]() -> Task<std::pair<PlayFile, PlayFile>> {
    // Both fetches are started before either is awaited, so the second call finds the first still
    // under way.
    auto first = spawn(kit.play->fetchForPlay(track));
    auto second = spawn(kit.play->fetchForPlay(track));
    co_return std::pair{co_await first.wait(), co_await second.wait()};
  };
  auto [first, second] = kit.loop.run(both());
  EXPECT_EQ(first.path, second.path);
  EXPECT_EQ(first.path, kit.temp / "data/work/play/trk1/source.m4a");
  EXPECT_EQ(first.sourceUrl, "https://www.youtube.com/watch?v=trk1");
  EXPECT_EQ(kit.engineUrls.size(), 1u);

  kit.loop.run(kit.play->fetchForPlay(track));
  // Still one engine run and one finder call: the replay skips the search as well as the fetch.
  EXPECT_EQ(kit.engineUrls.size(), 1u);
  EXPECT_EQ(kit.finderCalls, 1);

  // A play folder removed by hand: the next play fetches again.
  kit.loop.run(kit.play->clearPlayFolder());
  EXPECT_FALSE(fs::exists(kit.temp / "data/work/play"));
  EXPECT_FALSE(kit.loop.run(kit.play->cachedPlayFile("trk1")));
  kit.loop.run(kit.play->fetchForPlay(track));
  EXPECT_EQ(kit.engineUrls.size(), 2u);
}

TEST_F(PlayCacheTest, KeepFetchesCancelsTheOthersAndTheyLeaveNoEntry) {
  // The engine now waits until it is cancelled, so neither fetch can finish before keepFetches is
  // called.
  kit.engineHangs = true;
  auto skipping = [&]() -> Task<std::vector<bool>> {
    auto current = spawn(kit.play->fetchForPlay(albumTrack(1, "First")));
    auto skipped = spawn(kit.play->fetchForPlay(albumTrack(2, "Second")));
    while (kit.engineUrls.size() < 2) co_await yieldNow();
    // Names the fetches to keep, not those to cancel. trk2 is not on the list, so its wait ends
    // with Cancelled.
    kit.play->keepFetches({"trk1"});
    std::vector<bool> cancelled;
    try {
      co_await skipped.wait();
      cancelled.push_back(false);
    } catch (const Cancelled&) {
      cancelled.push_back(true);
    }
    // An empty list keeps nothing. Without this call the hung trk1 would never settle and the wait
    // below would not end.
    kit.play->keepFetches({});
    try {
      co_await current.wait();
      cancelled.push_back(false);
    } catch (const Cancelled&) {
      cancelled.push_back(true);
    }
    co_return cancelled;
  };
  // The results are in the order awaited: the skipped track first, then the current one.
  EXPECT_EQ(kit.loop.run(skipping()), (std::vector<bool>{true, true}));
  EXPECT_FALSE(kit.loop.run(kit.play->cachedPlayFile("trk2")));
}

TEST_F(PlayCacheTest, NoSourceFailsWithTheFindersMessage) {
  kit.unmatched = {"trk1"};
  try {
    kit.loop.run(kit.play->fetchForPlay(albumTrack(1, "First")));
    FAIL() << "expected a failure";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "No matching recording was found.");
  }
  // The failure comes from the search, before the engine is started.
  EXPECT_TRUE(kit.engineUrls.empty());
}

TEST_F(PlayCacheTest, PreviewIsTheTracksOwnOrNone) {
  catalogue::Track own = albumTrack(1, "First");
  // A preview already on the track is returned unchanged.
  own.preview = "https://p.scdn.co/mp3-preview/x";
  EXPECT_EQ(kit.loop.run(kit.play->previewUrl(own)), own.preview);
  // The kit's services look nothing up: no preview, and no failure.
  EXPECT_FALSE(kit.loop.run(kit.play->previewUrl(albumTrack(2, "Second"))));
  catalogue::Track apple = albumTrack(3, "Third");
  apple.id = "apple:us:123";
  EXPECT_FALSE(kit.loop.run(kit.play->previewUrl(apple)));
}

}  // namespace
}  // namespace sondrel::pipeline::testing
