// YouTube's blocks hold the whole queue instead of failing its items, and
// the pacing that keeps a long playlist under the session limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/pipeline/download_queue.h"
#include "core/pipeline/engine_pacing.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

// The fake engine records its runs and picks its failures by this URL. In these tests the track's
// id is also its video id.
std::string videoOf(const std::string& trackId) {
  return "https://www.youtube.com/watch?v=" + trackId;
}

std::vector<catalogue::Track> fiveTracks() {
  std::vector<catalogue::Track> tracks;
  for (int n = 1; n <= 5; ++n) tracks.push_back(albumTrack(n, "Song " + std::to_string(n)));
  return tracks;
}

class QueuePauseTest : public ::testing::Test {
 protected:
  void startWith(int concurrency) {
    kit.loop.run(kit.settings.saveSettings({{"concurrency", concurrency}}));
    kit.loop.run(kit.settings.flush());
    kit.start();
  }
  // A few turns of the loop: long enough for anything that would start to start.
  void spin() {
    // A fixed number of turns, because a test that nothing starts has no condition to wait for.
    kit.loop.run([]() -> Task<void> {
      for (int turn = 0; turn < 200; ++turn) co_await yieldNow();
    }());
  }
  std::vector<std::string> statesOfFive() {
    std::vector<std::string> states;
    for (int n = 1; n <= 5; ++n) states.push_back(kit.item("trk" + std::to_string(n)).state);
    return states;
  }
  QueueKit kit;
};

// One download at a time makes the order certain: trk1 finishes, trk2 meets the limit, and trk3 to
// trk5 have not begun when the hold falls.
TEST_F(QueuePauseTest, ASessionRateLimitHoldsTheQueueForAnHourThenResumesByItself) {
  // Must come before the queue runs, because an automatic clock would let the hour pass at once.
  // With the clock still, the hold begins at exactly `start`, so its end can be compared to the
  // millisecond.
  kit.clock->setAutomatic(false);
  startWith(1);
  std::int64_t start = kit.clock->nowMs();
  kit.engineFailsFor[videoOf("trk2")] = "rate_limited";
  kit.enqueue(kit.album(fiveTracks()));

  using States = std::vector<std::string>;
  EXPECT_EQ(statesOfFive(), (States{"done", "queued", "queued", "queued", "queued"}));
  EXPECT_EQ(kit.queue->pause(), (QueuePause{"rate_limited", start + kHour}));
  EXPECT_EQ(kit.item("trk2").attempts, 0);  // the block does not use up its retries
  EXPECT_FALSE(kit.item("trk2").error);
  EXPECT_EQ(kit.savedQueue()["pause"], (Json{{"reason", "rate_limited"}, {"until", start + kHour}}));

  // Cleared while the hold lasts, so a run that starts too early would succeed and show up in
  // engineUrls.
  kit.engineFailsFor.clear();
  kit.clock->advance(kHour - kMinute);
  spin();
  EXPECT_EQ(kit.engineUrls, (std::vector<std::string>{videoOf("trk1"), videoOf("trk2")}));
  EXPECT_EQ(statesOfFive()[1], "queued");

  // Brings the clock to start + kHour exactly, 59 minutes and then 1. The hold ends at `until`
  // itself, with no call to resumeNow().
  kit.clock->advance(kMinute);
  kit.runUntilIdle();
  EXPECT_EQ(statesOfFive(), States(5, "done"));
  EXPECT_FALSE(kit.queue->pause());
  // The held item goes first once the hold ends.
  EXPECT_EQ(kit.engineUrls.at(2), videoOf("trk2"));
  EXPECT_FALSE(kit.savedQueue().contains("pause"));
}

// With three at a time it is not fixed which tracks finish before the block is met, so the test
// accepts both done and queued and rules out failures.
TEST_F(QueuePauseTest, ABotCheckWaitsForTheUserWhileRunningItemsFinish) {
  startWith(3);
  kit.engineFailsFor[videoOf("trk2")] = "bot_block";
  kit.enqueue(kit.album(fiveTracks()));
  EXPECT_EQ(kit.queue->pause(), (QueuePause{"bot_block", std::nullopt}));
  std::size_t runs = kit.engineUrls.size();
  for (const auto& state : statesOfFive())
    EXPECT_TRUE(state == "done" || state == "queued") << state;  // nothing else fails
  EXPECT_EQ(kit.item("trk2").state, "queued");

  // Time alone ends nothing (the clock here lets every wait pass at once).
  kit.engineFailsFor.clear();
  kit.loop.run(sleep(10 * kHour));
  spin();
  EXPECT_EQ(kit.engineUrls.size(), runs);

  kit.queue->resumeNow();
  kit.runUntilIdle();
  EXPECT_EQ(statesOfFive(), std::vector<std::string>(5, "done"));
}

TEST(QueuePause, ABlockMetWhileHeldKeepsTheStrongerHold) {
  QueuePause botCheck{"bot_block", std::nullopt};
  QueuePause soon{"rate_limited", 1000};
  QueuePause later{"rate_limited", 5000};
  struct Case {
    QueuePause held, more, kept;
  };
  // Between two timed holds the later end wins in either order: 1000 and 5000 give 5000. A hold
  // without an end outlasts a timed one, also in either order.
  for (const auto& [held, more, kept] : std::vector<Case>{
           {soon, later, later},
           {later, soon, later},
           {soon, botCheck, botCheck},
           {botCheck, later, botCheck},
       })
    EXPECT_EQ(laterPause(held, more), kept);

  // Without a stated wait the hold lasts an hour from now: 100 + 3,600,000. A stated wait of 30
  // minutes replaces that hour: 100 + 1,800,000.
  DownloadError sessionLimit = DownloadError::of("rate_limited");
  EXPECT_EQ(pauseFor(sessionLimit, 100), (QueuePause{"rate_limited", 100 + kHour}));
  sessionLimit.statedWaitMs = 30 * kMinute;
  EXPECT_EQ(pauseFor(sessionLimit, 100), (QueuePause{"rate_limited", 100 + 30 * kMinute}));
  EXPECT_EQ(pauseFor(DownloadError::of("bot_block"), 100), botCheck);
  for (auto other : {"network", "download_refused", "unavailable", "unknown"})
    EXPECT_EQ(pauseFor(DownloadError::of(other), 100), std::nullopt) << other;
}

class QueuePauseRestoreTest : public QueuePauseTest {
 protected:
  // queue.json with one queued track and one queued episode, and `pause`.
  void writeState(const Json& pause) {
    catalogue::Track episode;
    episode.id = "pod:feed:1";
    episode.title = "Episode One";
    episode.direct = catalogue::DirectFile{kit.server.baseUrl() + "/one.mp3", "Episode One.mp3"};
    // An item's key is its batch id, a colon and the track id. The episode's id has colons of its
    // own, so b1:pod:feed:1 cannot be split at its last colon.
    auto item = [](const std::string& key, const catalogue::Track& track) {
      return Json{{"key", key},        {"batchId", "b1"}, {"track", track},  {"index", 0},
                  {"format", "mp3"},   {"state", "queued"}, {"progress", 0}, {"attempts", 0}};
    };
    Json state{{"batches", Json::array({Json{{"id", "b1"},
                                             {"title", "Mixed"},
                                             {"cover", nullptr},
                                             {"createdAt", 5},
                                             {"done", false},
                                             {"folder", kit.music() + "/Mixed"}}})},
               {"items", Json::array({item("b1:trk1", albumTrack(1, "One")),
                                      item("b1:pod:feed:1", episode)})},
               {"library", Json::object()},
               {"folders", Json::object()},
               {"pause", pause}};
    fs::create_directories(kit.temp / "data");
    writeWholeFile(kit.temp / "data/queue.json", state.dump());
  }
};

TEST_F(QueuePauseRestoreTest, ARestartKeepsAHoldThatHasNotEnded) {
  kit.server.on("GET", "/one.mp3", FixtureResponse::text("episode", "audio/mpeg"));
  // Read once for the whole table. The clock stands still from the first case on, so now + kHour
  // stays ahead and now - 1 is already over.
  std::int64_t now = kit.clock->nowMs();
  struct Case {
    const char* name;
    Json pause;
    std::optional<QueuePause> kept;
  };
  // Two records are kept: a rate limit with an end still ahead, and a bot check with a null end.
  // The other five read as no hold, and then both the track and the episode run.
  for (const auto& [name, pause, kept] : std::vector<Case>{
           {"rate limit still running", Json{{"reason", "rate_limited"}, {"until", now + kHour}},
            QueuePause{"rate_limited", now + kHour}},
           {"bot check", Json{{"reason", "bot_block"}, {"until", nullptr}},
            QueuePause{"bot_block", std::nullopt}},
           {"rate limit over", Json{{"reason", "rate_limited"}, {"until", now - 1}}, std::nullopt},
           {"rate limit without an end", Json{{"reason", "rate_limited"}}, std::nullopt},
           {"garbled end", Json{{"reason", "rate_limited"}, {"until", "soon"}}, std::nullopt},
           {"unknown reason", Json{{"reason", "tired"}, {"until", now + kHour}}, std::nullopt},
           {"not a record", Json("paused"), std::nullopt},
       }) {
    SCOPED_TRACE(name);
    // The queue ends before queue.json is replaced, so the next start() restores this case's
    // record and nothing of the last case.
    kit.stop();
    kit.engineUrls.clear();
    kit.clock->setAutomatic(false);
    writeState(pause);
    kit.start();
    // trk1 is awaited only where no hold is expected. Under a hold it stays queued, and waiting
    // for it would use up the whole minute.
    kit.runUntil([&] {
      return kit.item("pod:feed:1").state == "done" && (kept || kit.item("trk1").state == "done");
    });
    spin();
    EXPECT_EQ(kit.queue->pause(), kept);
    // Episodes come from their own hosts: a YouTube hold never keeps them.
    EXPECT_EQ(kit.item("pod:feed:1").state, "done");
    EXPECT_EQ(kit.item("trk1").state, kept ? "queued" : "done");
    EXPECT_EQ(kit.engineUrls.size(), kept ? 0u : 1u);
  }
}

TEST(EnginePacing, WhatThePacingCostsABatch) {
  struct Case {
    int tracks;
    std::int64_t lastStartMs;
  };
  // The first 24 runs start at once and later ones follow 15 s apart, so run n above 24 starts at
  // (n - 24) * 15 s: run 500 at 476 * 15,000 = 7,140,000 ms.
  for (const auto& [tracks, lastStartMs] : std::vector<Case>{
           {1, 0},
           {12, 0},          // an album goes at once
           {24, 0},
           {25, 15'000},
           {100, 1'140'000},  // the 76th run after the burst, 15 s apart
           {500, 7'140'000},  // 1 h 59 min
       }) {
    auto starts = pacedStarts(tracks);
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(tracks));
    EXPECT_EQ(starts.back(), lastStartMs) << tracks;
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
  }
}

TEST(EnginePacing, NoHourHoldsMoreRunsThanTheSessionLimitAllows) {
  auto starts = pacedStarts(2000);
  std::size_t most = 0;
  for (auto first = starts.begin(); first != starts.end(); ++first) {
    // Counts the runs in the hour that begins with `first`; a run exactly an hour later falls
    // outside. From the very first run on, that is 24 at 0 and 239 from 15 s to 3,585 s, 263 in
    // all.
    auto end = std::lower_bound(first, starts.end(), *first + kHour);
    most = std::max(most, static_cast<std::size_t>(end - first));
  }
  EXPECT_LE(most, 264u);
  EXPECT_GE(most, 250u);  // and the pacing does not give away much more than it must
}

TEST(EnginePacing, ALullEarnsTheBurstBackButNoMore) {
  EnginePacer pacer;
  std::int64_t now = 0;
  for (int run = 0; run < 24; ++run) pacer.started(pacer.nextStart(now));
  EXPECT_EQ(pacer.nextStart(now), 15'000);
  // At one run per 15 s, ten hours would earn 2,400 runs, yet only the burst of 24 comes back and
  // the 25th waits 15 s again.
  now = 10 * kHour;
  for (int run = 0; run < 24; ++run) {
    EXPECT_EQ(pacer.nextStart(now), now) << run;
    pacer.started(now);
  }
  EXPECT_EQ(pacer.nextStart(now), now + 15'000);
}

}  // namespace
}  // namespace sondrel::pipeline::testing
