// Keeping batches in step with their sources: a playlist that changes
// between two checks, a podcast that gains an episode, checks that fail,
// overlap a download or span a restart, a renamed playlist, and the rounds
// of the batches kept in sync.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/pipeline/download_queue.h"
#include "core/pipeline/sync_schedule.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

constexpr const char* kSource = "playlist:mix1";

// The track number is cleared, so file names take their number from the song's place in the
// listing: C in A, B, C, D is saved as 03. The id built from the name lets tests find the item and
// its video URL.
catalogue::Track song(const std::string& name) {
  catalogue::Track track = albumTrack(1, name);
  track.id = "spotify-" + name;
  track.album = "Album of " + name;
  track.trackNumber.reset();
  return track;
}

catalogue::SourceListing playlist(const std::string& title, const std::vector<std::string>& names) {
  catalogue::SourceListing listing;
  listing.title = title;
  for (const std::string& name : names) listing.tracks.push_back(song(name));
  return listing;
}

// The saved files the playlist file lists, in its order, by file name.
std::vector<std::string> playlistEntries(const std::string& path) {
  std::vector<std::string> entries;
  std::string text = readWholeFile(path);
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a final newline `end` is npos. substr() then takes all that is left, so the last
    // line is still read before the loop breaks.
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // Lines starting with # are playlist directives or comments. Only the file name is kept, so an
    // entry in the Removed folder looks the same as one outside it.
    if (!line.empty() && line[0] != '#') entries.push_back(fs::path(line).filename());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entries;
}

class QueueSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { kit.start(); }
  // Each until the downloads it started are in and the playlist file is written.
  SyncReport sync(const std::string& source = kSource) {
    // The flush comes last so that it covers what the downloads changed.
    SyncReport report = kit.loop.run(kit.queue->syncSource(source));
    kit.runUntilIdle();
    kit.loop.run(kit.queue->flush());
    return report;
  }
  SyncReport check(const std::string& batchId) {
    SyncReport report = kit.loop.run(kit.queue->checkBatch(batchId));
    kit.runUntilIdle();
    kit.loop.run(kit.queue->flush());
    return report;
  }
  const Batch& onlyBatch() {
    EXPECT_EQ(kit.queue->batches().size(), 1u);
    return **kit.queue->batches().begin();
  }
  std::string folder() { return kit.music() + "/Mix"; }
  QueueKit kit;
};

TEST_F(QueueSyncTest, ASecondCheckFetchesOnlyWhatWasAddedAndFollowsTheNewOrder) {
  struct Case {
    const char* removedTracks;
    bool moved;
  };
  for (Case c : {Case{"keep", false}, Case{"move", true}}) {
    SCOPED_TRACE(c.removedTracks);
    // Both cases share one kit, so each starts from empty data and music folders. The queue is
    // stopped before they are removed, and the settings are saved before start() makes the next
    // queue.
    QueueKit& k = kit;
    k.stop();
    fs::remove_all(k.temp / "data");
    fs::remove_all(k.music());
    fs::create_directories(k.temp / "data");
    k.loop.run(k.settings.saveSettings({{"removedTracks", c.removedTracks}, {"format", "m4a"}}));
    k.start();
    k.engineUrls.clear();

    k.listing = playlist("Mix", {"A", "B", "C", "D"});
    SyncReport first = sync();
    EXPECT_EQ(first.added, 4);
    ASSERT_EQ(k.engineUrls.size(), 4u);
    const Batch& batch = onlyBatch();
    EXPECT_TRUE(batch.keepInSync.value_or(false));
    // Taken as a number now and compared after the second check. The minute added to the clock
    // before that check makes a newly set time differ.
    std::int64_t createdAt = batch.createdAt;
    std::string removedFile = folder() + "/03 Artist - C.m4a";
    ASSERT_TRUE(fs::exists(removedFile));

    // C leaves, E and F come in, A moves behind D; the batch keeps its format.
    k.loop.run(k.settings.saveSettings({{"format", "mp3"}}));
    k.listing = playlist("Mix", {"B", "D", "E", "A", "F"});
    k.clock->advance(60'000);
    SyncReport second = check(batch.id);
    EXPECT_EQ(second.added, 2);
    EXPECT_EQ(second.removed, 1);
    EXPECT_FALSE(second.error);
    ASSERT_EQ(k.engineUrls.size(), 6u);
    EXPECT_EQ(k.engineUrls[4], "https://www.youtube.com/watch?v=spotify-E");
    EXPECT_EQ(k.engineUrls[5], "https://www.youtube.com/watch?v=spotify-F");

    EXPECT_EQ(onlyBatch().createdAt, createdAt);
    EXPECT_EQ(onlyBatch().newCount, 2);
    // A track that left stays in the batch as a finished item with a mark, which lets a later
    // check recognise it when it comes back.
    QueueItem gone = k.item("spotify-C");
    EXPECT_TRUE(gone.removed.value_or(false));
    EXPECT_EQ(gone.state, itemState::done);
    std::string aside = folder() + "/Removed/03 Artist - C.m4a";
    // With keep the file stays where it was; with move it goes to Removed together with its
    // lyrics. The item's path and the library follow it, so both name the file's present place.
    EXPECT_EQ(fs::exists(removedFile), !c.moved);
    EXPECT_EQ(fs::exists(aside), c.moved);
    EXPECT_EQ(fs::exists(folder() + "/Removed/03 Artist - C.lrc"), c.moved);
    EXPECT_EQ(*gone.path, c.moved ? aside : removedFile);
    EXPECT_EQ(k.queue->library().at("spotify-C"), *gone.path);

    // The order is the new listing's, but files keep the number they were saved with: A is now
    // fourth and still 01. E and F take their places in the new list, 3 and 5, so 03 is used again
    // after C.
    EXPECT_EQ(
        playlistEntries(folder() + "/Mix.m3u8"),
        (std::vector<std::string>{"02 Artist - B.m4a", "04 Artist - D.m4a", "03 Artist - E.m4a",
                                  "01 Artist - A.m4a", "05 Artist - F.m4a"}));
    Json saved = k.savedQueue();
    ASSERT_EQ(saved["items"].size(), 6u);
    for (const Json& item : saved["items"]) {
      EXPECT_EQ(item["format"], "m4a");
      EXPECT_EQ(item["state"], "done");
      EXPECT_EQ(item.contains("removed"), item["track"]["id"] == "spotify-C");
    }
    EXPECT_EQ(saved["batches"][0]["newCount"], 2);
  }
}

TEST_F(QueueSyncTest, APodcastThatGainsAnEpisodeFetchesOnlyThatOne) {
  for (const char* name : {"one", "two", "three"})
    kit.server.on("GET", std::string("/episodes/") + name + ".mp3",
                  FixtureResponse::text(std::string("bytes of ") + name, "audio/mpeg"));
  auto episode = [&](const std::string& name) {
    catalogue::Track track;
    track.id = "pod:feed:" + name;
    track.title = "Episode " + name;
    track.direct =
        catalogue::DirectFile{kit.server.baseUrl() + "/episodes/" + name + ".mp3", name + ".mp3"};
    return track;
  };
  // Feeds come newest first.
  kit.listing.title = "The Show";
  kit.listing.tracks = {episode("two"), episode("one")};
  EXPECT_EQ(sync("podcast:77").added, 2);
  // The new episode comes first and shifts the others down, so a check that compared places
  // instead of ids would fetch them again.
  kit.listing.tracks = {episode("three"), episode("two"), episode("one")};
  SyncReport report = check(onlyBatch().id);
  EXPECT_EQ(report.added, 1);
  EXPECT_EQ(report.removed, 0);
  EXPECT_EQ(kit.server.count("GET", "/episodes/three.mp3"), 1u);
  EXPECT_EQ(kit.server.count("GET", "/episodes/two.mp3"), 1u);
  EXPECT_EQ(kit.server.count("GET", "/episodes/one.mp3"), 1u);
  EXPECT_EQ(readWholeFile(kit.music() + "/The Show/three.mp3"), "bytes of three");
}

TEST_F(QueueSyncTest, ACheckThatFailsChangesNothingAndSaysWhy) {
  kit.listing = playlist("Mix", {"A", "B"});
  sync();
  std::string id = onlyBatch().id;
  struct Case {
    std::string failure;
    std::vector<std::string> listed;
    std::string why;
  };
  // The first case fails while the source is opened. The second opens but lists nothing, which
  // counts as a failure too; taken as a real change it would mark both tracks as removed.
  for (const Case& c :
       {Case{"HTTP 503 for open.spotify.com", {"A"}, "HTTP 503 for open.spotify.com"},
        Case{"", {}, "The source lists no tracks now; nothing was changed."}}) {
    SCOPED_TRACE(c.why);
    Json before = kit.savedQueue()["items"];
    kit.listingFailure = c.failure;
    kit.listing = playlist("Renamed", c.listed);
    SyncReport report = check(id);
    EXPECT_EQ(report.error, c.why);
    EXPECT_EQ(onlyBatch().checkError, c.why);
    EXPECT_EQ(onlyBatch().title, "Mix");
    // Only the items are compared, since the batch itself now carries checkError.
    EXPECT_EQ(kit.savedQueue()["items"], before);
    EXPECT_EQ(kit.engineUrls.size(), 2u);
  }
  // The next good check clears the reason.
  kit.listingFailure.clear();
  kit.listing = playlist("Mix", {"A", "B"});
  EXPECT_FALSE(check(id).error);
  EXPECT_FALSE(onlyBatch().checkError);
}

TEST_F(QueueSyncTest, ChecksWhileTheBatchDownloadsQueueNothingTwice) {
  kit.listing = playlist("Mix", {"A"});
  sync();
  std::string id = onlyBatch().id;
  kit.engineHangs = true;
  kit.listing = playlist("Mix", {"A", "B", "C"});
  // Two at once share one look at the source; a third comes while B and C download.
  kit.listingHeld = Future<void>();
  auto both = kit.loop.run([&]() -> Task<std::vector<Future<SyncReport>>> {
    co_return std::vector{spawn(kit.queue->checkBatch(id)), spawn(kit.queue->checkBatch(id))};
  }());
  // One look came from sync() and one is shared by both checks, so both answer with the same two
  // added tracks.
  kit.runUntil([&] { return kit.listed.size() == 2; });
  kit.listingHeld->resolve();
  for (Future<SyncReport>& check : both) EXPECT_EQ(kit.loop.run(check.wait()).added, 2);
  kit.runUntil([&] {
    return kit.item("spotify-C").state == itemState::downloading ||
           kit.item("spotify-B").state == itemState::downloading;
  });
  // B and C are in the batch already, though unfinished, so nothing is added. The held future is
  // settled by now and does not delay this third look.
  SyncReport third = kit.loop.run(kit.queue->checkBatch(id));
  EXPECT_EQ(third.added, 0);
  EXPECT_EQ(kit.listed.size(), 3u);
  EXPECT_EQ(kit.queue->items().size(), 3u);
  kit.engineHangs = false;
  kit.queue->cancelBatch(id);
  kit.runUntilIdle();
}

TEST_F(QueueSyncTest, ARestartBetweenTwoChecksLosesNothing) {
  kit.loop.run(kit.settings.saveSettings({{"removedTracks", "move"}}));
  kit.listing = playlist("Mix", {"A", "B", "C"});
  sync();
  kit.stop();
  kit.start();
  const Batch& restored = onlyBatch();
  EXPECT_TRUE(restored.keepInSync.value_or(false));
  kit.listing = playlist("Mix", {"C", "D"});
  // D is added, A and B are removed. The fourth engine run is D's, after the three of the first
  // sync.
  SyncReport report = check(restored.id);
  EXPECT_EQ(report.added, 1);
  EXPECT_EQ(report.removed, 2);
  EXPECT_EQ(kit.engineUrls.size(), 4u);
  kit.stop();
  kit.start();
  EXPECT_TRUE(kit.item("spotify-A").removed.value_or(false));
  EXPECT_EQ(*kit.item("spotify-A").path, folder() + "/Removed/01 Artist - A.mp3");
  EXPECT_TRUE(fs::exists(*kit.item("spotify-A").path));
  // Nothing new a third time, and what was set aside is not counted again.
  report = check(onlyBatch().id);
  EXPECT_EQ(report.added, 0);
  EXPECT_EQ(report.removed, 0);
  EXPECT_EQ(kit.engineUrls.size(), 4u);
  // A track that comes back is listed again, from where it is now.
  kit.listing = playlist("Mix", {"A", "C", "D"});
  check(onlyBatch().id);
  // Coming back clears the mark without a new download. D keeps 02, its place in the list of C and
  // D.
  EXPECT_FALSE(kit.item("spotify-A").removed);
  EXPECT_EQ(
      playlistEntries(folder() + "/Mix.m3u8"),
      (std::vector<std::string>{"01 Artist - A.mp3", "03 Artist - C.mp3", "02 Artist - D.mp3"}));
  EXPECT_EQ(kit.engineUrls.size(), 4u);
}

TEST_F(QueueSyncTest, ARenamedPlaylistKeepsItsFolderAndItsPlaylistFileFollowsTheTitle) {
  kit.listing = playlist("Mix", {"A", "B"});
  sync();
  ASSERT_TRUE(fs::exists(folder() + "/Mix.m3u8"));
  kit.listing = playlist("Evening Mix", {"A", "B", "C"});
  SyncReport report = check(onlyBatch().id);
  EXPECT_EQ(report.title, "Evening Mix");
  EXPECT_EQ(onlyBatch().title, "Evening Mix");
  // The folder keeps the first title, so new tracks land beside the old ones. The playlist file is
  // written under the new title and the one under the old title goes.
  EXPECT_EQ(*kit.item("spotify-C").path, folder() + "/03 Artist - C.mp3");
  EXPECT_FALSE(fs::exists(folder() + "/Mix.m3u8"));
  EXPECT_EQ(playlistEntries(folder() + "/Evening Mix.m3u8").size(), 3u);
}

TEST_F(QueueSyncTest, AnArtistsTopTracksStayWhenTheDiscographyIsCheckedAgain) {
  // Hit is enqueued directly under the artist's source, not brought in by a check, so its absence
  // from later listings does not count as a removal. Deep Cut comes in through a check and is
  // marked once it leaves the list.
  EnqueueRequest top;
  top.source = "artist:art1";
  top.title = "The Artist";
  top.tracks = {song("Hit")};
  kit.enqueue(top);
  kit.listing = playlist("The Artist", {"Deep Cut"});
  // One placement for the one track; its last value becomes the album folder in the path below.
  kit.listing.placement = std::vector<catalogue::Placement>{{1000, 1, "First Album"}};
  SyncReport report = check(onlyBatch().id);
  EXPECT_EQ(report.added, 1);
  EXPECT_EQ(report.removed, 0);
  EXPECT_EQ(*kit.item("spotify-Deep Cut").path,
            kit.music() + "/The Artist/First Album/01 Artist - Deep Cut.mp3");
  kit.listing = playlist("The Artist", {});
  kit.listing.tracks = {song("Other")};
  kit.listing.placement = std::vector<catalogue::Placement>{{1000, 1, "Second Album"}};
  report = check(onlyBatch().id);
  EXPECT_EQ(report.removed, 1);
  EXPECT_FALSE(kit.item("spotify-Hit").removed);
  EXPECT_TRUE(kit.item("spotify-Deep Cut").removed.value_or(false));
}

TEST_F(QueueSyncTest, SourcesThatCannotChangeAreNotChecked) {
  EnqueueRequest single;
  single.source = "track:t1";
  single.title = "A Song";
  single.tracks = {song("A")};
  kit.enqueue(single);
  SyncReport report = check(onlyBatch().id);
  EXPECT_EQ(report.error, "This download has no source to check.");
  EXPECT_TRUE(kit.listed.empty());
}

TEST(SyncScheduleTest, ChecksKeptBatchesAtStartAndEverySixHoursOneAfterAnother) {
  QueueKit kit;
  kit.start();
  kit.listing = playlist("Mix", {"A"});
  // syncSource() makes batches that are kept in sync. The album enqueued directly below is not,
  // and the schedule must not open it.
  for (const char* source : {"playlist:one", "playlist:two"}) {
    kit.loop.run(kit.queue->syncSource(source));
    kit.runUntilIdle();
  }
  EnqueueRequest unkept;
  unkept.source = "album:three";
  unkept.title = "Three";
  unkept.tracks = {song("A")};
  kit.enqueue(unkept);
  kit.listed.clear();

  // A clock that moves only when told, from here on.
  ScopedFakeClock manual(false);
  SyncSchedule schedule(*kit.queue);
  schedule.start();
  // Moves the clock, then gives the loop the turns a check takes.
  auto listedAfter = [&](std::int64_t ms, std::size_t expected) {
    manual->advance(ms);
    // Counts 50 more turns after the expected number is reached, so that a check too many has time
    // to show.
    kit.runUntil(
        [&, turns = 0]() mutable { return kit.listed.size() >= expected && ++turns > 50; });
    return kit.listed;
  };
  using List = std::vector<std::string>;
  EXPECT_EQ(listedAfter(0, 1), List{"playlist:one"});
  // The second batch waits the full gap after the first: nothing one millisecond before it, the
  // check at the gap itself.
  EXPECT_EQ(listedAfter(kSyncGapMs - 1, 1), List{"playlist:one"});
  EXPECT_EQ(listedAfter(1, 2), (List{"playlist:one", "playlist:two"}));
  // The next round is timed from the last check of this one, not from its first.
  EXPECT_EQ(listedAfter(kSyncEveryMs - 1, 2).size(), 2u);
  EXPECT_EQ(listedAfter(1, 3).back(), "playlist:one");
  // Switched off between rounds: the next round leaves it out.
  kit.queue->setKeepInSync((*kit.queue->batches().begin())->id, false);
  // The round under way still reaches the second batch. The next round has only that one left, so
  // it begins with it and adds nothing after another gap.
  EXPECT_EQ(listedAfter(kSyncGapMs, 4).back(), "playlist:two");
  EXPECT_EQ(listedAfter(kSyncEveryMs, 5).back(), "playlist:two");
  EXPECT_EQ(listedAfter(kSyncGapMs, 5).size(), 5u);
}

}  // namespace
}  // namespace sondrel::pipeline::testing
