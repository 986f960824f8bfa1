/*
 * Drives the download queue end to end through a test kit that stands in for the engine, finder,
 * clock and web server, and checks what is left on disk, in the item records and in the saved
 * queue.json. A typical test sets the kit's knobs, enqueues an album, turns the kit's loop until a
 * condition holds, then reads the item back by track id. Knobs such as engineFailures or
 * engineHangs must be set before the run they are meant to affect. The first fixture starts the
 * queue on an empty folder, while the second leaves starting to the test, so that saved state can
 * be written beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/pipeline/download_queue.h"
#include "core/pipeline/naming.h"
#include "core/runtime/json_text.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

// The kit is a fresh member for each test, so counters such as engineUrls and finderCalls begin
// anew and no test sees another's files.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { kit.start(); }
  QueueKit kit;
};

TEST_F(QueueTest, DownloadsAnAlbumInEveryFormatWithTagsCoverAndLyrics) {
  std::string folder = kit.music() + "/Album - One";
  // The four formats go through the same source one after another, so they land in one batch and
  // one folder. The colon of "Album: One" cannot stay in the folder name and becomes " -", while
  // the tags below keep the title as it was.
  for (std::string format : {"mp3", "m4a", "flac", "wav"}) {
    SCOPED_TRACE(format);
    // kit.enqueue returns only after the work has run, which is why the files can be checked
    // straight away. Tests that need to act during a run call the queue's own enqueue through
    // kit.loop.run instead.
    auto counts = kit.enqueue(kit.album({albumTrack(1, "First"), albumTrack(2, "Second")}, format));
    EXPECT_EQ(counts.queued, 2);
    std::string path = folder + "/01 Artist - First." + format;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(folder + "/02 Artist - Second." + format));
    // The lyrics file shares the audio file's stem but not its format, so the four passes all lead
    // to this one .lrc name.
    EXPECT_EQ(readWholeFile(folder + "/01 Artist - First.lrc"),
              "[ti:First]\n[ar:Artist]\n[al:Album: One]\n[00:00.50]La la\n");
    Json tags = probeTags(path);
    EXPECT_EQ(tags.value("title", ""), "First");
    EXPECT_EQ(tags.value("artist", ""), "Artist");
    EXPECT_EQ(tags.value("album", ""), "Album: One");
    // FLAC keeps the number and the total as two separate tags, whereas mp3 and m4a report them
    // together as "1/2".
    if (format == "flac") {
      EXPECT_EQ(tags.value("track", ""), "1");
      EXPECT_EQ(tags.value("tracktotal", ""), "2");
    }
    if (format == "mp3" || format == "m4a") EXPECT_EQ(tags.value("track", ""), "1/2");
    // No cover is expected in a wav file, so the picture check leaves that format out.
    if (format != "wav") {
      EXPECT_TRUE(hasPicture(path));
    }
    QueueItem item = kit.item("trk1");
    EXPECT_EQ(item.state, "done");
    EXPECT_EQ(item.progress, 100);
    EXPECT_EQ(item.path, path);
    EXPECT_EQ(item.matchedBy, "ytmusic_song");
    EXPECT_EQ(item.matchConfidence, 0.42);
    EXPECT_EQ(item.track.albumArtist, "Album Artist");
  }
  // Nothing left behind in the work folder, nothing half-written beside the files.
  EXPECT_FALSE(fs::exists(kit.temp / "data/work/" + kit.item("trk1").batchId + "_trk1"));

  // Four passes over one source must still leave one batch and two items in the file: a later pass
  // takes the place of the earlier items instead of adding to them.
  Json saved = kit.savedQueue();
  ASSERT_EQ(saved["batches"].size(), 1u);
  EXPECT_EQ(saved["batches"][0]["source"], "album:alb1");
  EXPECT_EQ(saved["batches"][0]["folder"], folder);
  EXPECT_EQ(saved["batches"][0]["done"], true);
  ASSERT_EQ(saved["items"].size(), 2u);
  // An item's key is its batch id, a colon and the track id. The restore tests further down write
  // their keys by hand in this same form.
  EXPECT_EQ(saved["items"][0]["key"], saved["batches"][0]["id"].get<std::string>() + ":trk1");
  // The index counts from 0 in list order, so the second track has index 1 although its file name
  // begins with 02.
  EXPECT_EQ(saved["items"][1]["index"], 1);
  EXPECT_EQ(saved["items"][0]["matchConfidence"], 0.42);
  // The library holds one path per track, and wav was the last format fetched, so its path is the
  // one that stays.
  EXPECT_EQ(saved["library"]["trk1"], folder + "/01 Artist - First.wav");
  EXPECT_EQ(saved["folders"]["album:alb1"], "Album - One");
}

TEST_F(QueueTest, HaveItForceAndAnotherFormat) {
  auto album = kit.album({albumTrack(1, "First"), albumTrack(2, "Second")});
  kit.enqueue(album);
  std::string folder = kit.music() + "/Album - One";
  // Counting engine runs before the second enqueue lets the check below show that skipped tracks
  // cost no download, not merely that their count is right.
  auto runs = kit.engineUrls.size();

  auto again = kit.enqueue(album);
  EXPECT_EQ(again.queued, 0);
  EXPECT_EQ(again.skipped, 2);
  EXPECT_EQ(kit.engineUrls.size(), runs);

  // With force, tracks already on disk are fetched again and take the place of the old file. The
  // name must stay "01 Artist - First.mp3" without a " (2)", and the replaces mark must be gone
  // once the new file is in place.
  album.force = true;
  auto forced = kit.enqueue(album);
  EXPECT_EQ(forced.queued, 2);
  EXPECT_EQ(kit.item("trk1").path, folder + "/01 Artist - First.mp3");
  EXPECT_FALSE(fs::exists(folder + "/01 Artist - First (2).mp3"));
  EXPECT_FALSE(kit.item("trk1").replaces);

  album.force = false;
  album.format = "flac";
  // Having the mp3 does not count as having the flac: both tracks are queued, the mp3 files stay
  // beside the new ones, and the batch count remains one because the source is the same.
  auto flac = kit.enqueue(album);
  EXPECT_EQ(flac.queued, 2);
  EXPECT_TRUE(fs::exists(folder + "/01 Artist - First.mp3"));
  EXPECT_TRUE(fs::exists(folder + "/01 Artist - First.flac"));
  EXPECT_EQ(kit.queue->batches().size(), 1u);
}

TEST_F(QueueTest, ANetworkFailureIsRetriedOnceThenFails) {
  // One entry is used up per engine run, so the first run and its automatic retry both fail and no
  // third run follows.
  kit.engineFailures = {"network", "network"};
  kit.enqueue(kit.album({albumTrack(1, "First")}));
  kit.runUntil([&] { return kit.item("trk1").state == "failed"; });
  // Queued again once a run had begun: the first "queued" is the enqueue's own.
  auto began = std::find_if(kit.states.begin(), kit.states.end(),
                            [](const auto& state) { return state.first != "queued"; });
  // The search starts at the first state that is not "queued", so a "queued" found from there on
  // can only come from the automatic retry.
  EXPECT_NE(std::find_if(began, kit.states.end(),
                         [](const auto& state) { return state.first == "queued"; }),
            kit.states.end());
  QueueItem item = kit.item("trk1");
  EXPECT_EQ(item.state, "failed");
  EXPECT_EQ(item.error, "The connection dropped.");
  EXPECT_EQ(item.failureClass, "network");
  // Attempts count the runs that were started: the first one plus one automatic retry gives 2,
  // matching the two engine addresses.
  EXPECT_EQ(item.attempts, 2);
  EXPECT_EQ(kit.engineUrls.size(), 2u);
  // The kit's clock records the waits asked of it, so the pause before the retry can be checked by
  // its length without really waiting.
  EXPECT_NE(std::find(kit.clock->waits().begin(), kit.clock->waits().end(), kRetryDelayMs),
            kit.clock->waits().end());

  // A retry runs again with the same source and no new search.
  int searches = kit.finderCalls;
  // The failures were used up by the first two runs, so this one succeeds. The finder count must
  // not move, because the item still holds the source found earlier.
  kit.queue->retry(item.key);
  kit.runUntilIdle();
  EXPECT_EQ(kit.item("trk1").state, "done");
  EXPECT_EQ(kit.finderCalls, searches);
}

TEST_F(QueueTest, AFileFarFromTheTracksLengthIsNotPlaced) {
  const std::string own = "https://www.youtube.com/watch?v=trk1";
  const std::string next = "https://www.youtube.com/watch?v=trk1-next";
  kit.matchedBy = "ytmusic";
  kit.nextPicks = {"trk1-next"};
  // Only the track's own address yields audio of the wrong length. The queue should drop that file
  // and go on to the finder's next pick, which yields normal audio.
  kit.engineSources = {{own, longAudio()}};
  kit.enqueue(kit.album({albumTrack(1, "First")}, "m4a"));
  QueueItem item = kit.item("trk1");
  EXPECT_EQ(item.state, "done");
  EXPECT_EQ(item.sourceUrl, next);
  // Both addresses are fetched in this order with a single finder call, so the second pick came
  // from the first answer and not from a new search.
  EXPECT_EQ(kit.engineUrls, (std::vector<std::string>{own, next}));
  EXPECT_EQ(kit.finderCalls, 1);

  // A source the user picked is taken as it is.
  kit.queue->pick(item.key, {.url = own});
  kit.runUntilIdle();
  EXPECT_EQ(kit.item("trk1").state, "done");
  EXPECT_EQ(kit.item("trk1").matchedBy, "picked");
}

TEST_F(QueueTest, AFileFarOffAfterARetryAsksTheFinderAgain) {
  // The first run's answer is gone when the retry fetches the file.
  const std::string own = "https://www.youtube.com/watch?v=trk1";
  kit.matchedBy = "ytmusic";
  // The first run fails on the network, and the retry fetches the same address and gets the long
  // file. With the earlier picks gone, the finder is asked a second time, which explains two
  // finder calls and the same address twice. Nothing better turns up, so the item ends as
  // "no_match" and has no path.
  kit.engineFailures = {"network"};
  kit.engineSources = {{own, longAudio()}};
  kit.enqueue(kit.album({albumTrack(1, "First")}, "m4a"));
  kit.runUntil([&] { return kit.item("trk1").state == "failed"; });
  QueueItem item = kit.item("trk1");
  EXPECT_EQ(item.failureClass, "no_match");
  EXPECT_EQ(item.error, "No matching recording was found.");
  EXPECT_EQ(kit.finderCalls, 2);
  EXPECT_EQ(kit.engineUrls, (std::vector<std::string>{own, own}));
  EXPECT_FALSE(item.path);
}

TEST_F(QueueTest, TheRetryWaitShowsTheMessage) {
  // The first failure class leads to a retry and the second ends the item, so the message shown
  // during the wait differs from the final outcome.
  kit.engineFailures = {"download_refused", "unavailable"};
  EnqueueRequest request = kit.album({albumTrack(1, "First")});
  std::vector<std::optional<std::string>> errors;
  // The waiting message belongs to the time between the two runs and cannot be read from the
  // finished item, so the error is recorded at each notice instead.
  auto unsubscribe = kit.queue->subscribe([&](const QueueChange&, std::uint64_t) {
    if (auto* item = kit.queue->items().find(kit.queue->items().begin()->get()->key))
      errors.push_back(item->error);
  });
  kit.enqueue(request);
  kit.runUntil([&] { return kit.item("trk1").state == "failed"; });
  // The callback writes to a local vector by reference, and the kit outlives that vector, so the
  // subscription has to end before the test returns.
  unsubscribe();
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      std::optional<std::string>("YouTube refused the download. Retrying…")),
            errors.end());
  EXPECT_EQ(kit.item("trk1").state, "failed");
  EXPECT_EQ(kit.item("trk1").failureClass, "unavailable");
  EXPECT_EQ(kit.item("trk1").attempts, 2);
}

TEST_F(QueueTest, NoMatchKeepsCandidatesAndAPickDownloadsThePickedVideo) {
  // The finder gives no match for this track but still leaves a candidate on the failed item, and
  // the engine is never started.
  kit.unmatched = {"trk1"};
  kit.enqueue(kit.album({albumTrack(1, "First")}));
  QueueItem failed = kit.item("trk1");
  EXPECT_EQ(failed.state, "failed");
  EXPECT_EQ(failed.failureClass, "no_match");
  ASSERT_TRUE(failed.candidates);
  ASSERT_EQ(failed.candidates->size(), 1u);
  EXPECT_TRUE(kit.engineUrls.empty());

  // Picking a candidate puts the failed item back in the queue. The finder's confidence no longer
  // applies to a source the user chose, so it is expected to be empty afterwards.
  kit.queue->pick(failed.key, failed.candidates->front());
  kit.runUntilIdle();
  QueueItem picked = kit.item("trk1");
  EXPECT_EQ(picked.state, "done");
  EXPECT_EQ(picked.matchedBy, "picked");
  EXPECT_FALSE(picked.matchConfidence);
  ASSERT_EQ(kit.engineUrls.size(), 1u);
  EXPECT_EQ(kit.engineUrls[0], failed.candidates->front().url);

  // A plain re-download keeps the user's choice.
  auto album = kit.album({albumTrack(1, "First")});
  // Force is needed here, since the track is already on disk and would otherwise be skipped before
  // the choice of source came into play.
  album.force = true;
  kit.enqueue(album);
  EXPECT_EQ(kit.item("trk1").matchedBy, "picked");
  EXPECT_EQ(kit.engineUrls.back(), failed.candidates->front().url);
}

TEST_F(QueueTest, CancellingABatchStopsTheRunningItemAndTheRest) {
  // With a hanging engine a run never ends by itself, which holds both items in the middle of
  // their work until they are cancelled.
  kit.engineHangs = true;
  auto counts = kit.loop.run(
      kit.queue->enqueue(kit.album({albumTrack(1, "First"), albumTrack(2, "Second")})));
  EXPECT_EQ(counts.queued, 2);
  // Two engine addresses while neither run has finished means that both items are running side by
  // side when the cancel arrives.
  kit.runUntil([&] { return kit.engineUrls.size() == 2; });
  std::string batchId = kit.item("trk1").batchId;
  kit.queue->cancelBatch(batchId);
  kit.runUntil([&] { return !kit.queue->busy(); });
  EXPECT_EQ(kit.item("trk1").state, "cancelled");
  EXPECT_EQ(kit.item("trk2").state, "cancelled");
  // A cancelled batch counts as done as well as cancelled; a reader who looks only at done cannot
  // tell the two apart.
  EXPECT_TRUE(kit.queue->batches().find(batchId)->done);
  EXPECT_EQ(kit.queue->batches().find(batchId)->cancelled, true);
  EXPECT_FALSE(fs::exists(kit.music() + "/Album - One/01 Artist - First.mp3"));

  kit.engineHangs = false;
  // Despite its name, retryFailed also takes up cancelled items: trk2 was "cancelled" above and
  // must end as "done".
  kit.queue->retryFailed(batchId);
  kit.runUntilIdle();
  EXPECT_EQ(kit.item("trk2").state, "done");

  // Removing a batch drops its items from the list only. The library entry and the file on disk
  // stay.
  kit.queue->removeBatch(batchId);
  EXPECT_TRUE(kit.queue->items().size() == 0);
  EXPECT_TRUE(kit.queue->library().count("trk2"));
  EXPECT_TRUE(fs::exists(kit.music() + "/Album - One/02 Artist - Second.mp3"));
}

TEST_F(QueueTest, QueuedAgainWhileTheCancelledRunIsEndingTheItemRuns) {
  // Each case is one way of queueing an item again; all three must survive being called while the
  // cancelled run is still winding down.
  struct Case {
    const char* what;
    std::function<void(const QueueItem&)> requeue;
  };
  const std::vector<Case> cases = {
      {"retry", [&](const QueueItem& item) { kit.queue->retry(item.key); }},
      {"pick",
       [&](const QueueItem& item) {
         finder::SourceCandidate picked;
         picked.url = "https://www.youtube.com/watch?v=picked";
         kit.queue->pick(item.key, picked);
       }},
      {"retry failed", [&](const QueueItem& item) { kit.queue->retryFailed(item.batchId); }},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new number for each case gives a new track id (trk1, trk2, trk3), so a file finished by an
    // earlier case cannot cause this one to be skipped.
    catalogue::Track track = albumTrack(++number, c.what);
    std::size_t runs = kit.engineUrls.size();
    kit.engineHangs = true;
    kit.loop.run(kit.queue->enqueue(kit.album({track})));
    kit.runUntil([&] { return kit.engineUrls.size() == runs + 1; });
    QueueItem running = kit.item(track.id);
    // The loop is not turned between the cancel and the requeue, so the old run has had no chance
    // to end. If its ending then overwrote the newly queued state, the item would finish as
    // "cancelled" instead of "done".
    kit.queue->cancelBatch(running.batchId);
    c.requeue(running);  // the cancelled run has not ended yet
    kit.engineHangs = false;
    kit.runUntilIdle();
    EXPECT_EQ(kit.item(track.id).state, "done");
    // Exactly two more runs than before: the one that hung and was cancelled, and the one started
    // by the requeue.
    EXPECT_EQ(kit.engineUrls.size(), runs + 2);
  }
}

TEST_F(QueueTest, AnEpisodeCancelledAsItStartsIsNeverDownloaded) {
  kit.server.on("GET", "/episodes/one.mp3", FixtureResponse::text("episode-bytes", "audio/mpeg"));
  catalogue::Track episode;
  episode.id = "pod:feed:1";
  episode.title = "Episode One";
  episode.direct = catalogue::DirectFile{kit.server.baseUrl() + "/episodes/one.mp3", "One.mp3"};
  EnqueueRequest request;
  request.source = "podcast:feed";
  request.title = "The Show";
  request.tracks = {episode};
  // Only the enqueue itself is run to its end, so the cancel that follows reaches the episode
  // before any request has been sent.
  kit.loop.run(kit.queue->enqueue(request));
  // Its run has begun and waits on the file system.
  kit.queue->cancelBatch(kit.item("pod:feed:1").batchId);
  kit.runUntil([&] { return !kit.queue->busy(); });
  EXPECT_EQ(kit.item("pod:feed:1").state, "cancelled");
  // The server's request count shows that nothing was fetched at all; a missing file alone could
  // also mean that a finished download was thrown away.
  EXPECT_EQ(kit.server.count("GET", "/episodes/one.mp3"), 0u);
  EXPECT_FALSE(fs::exists(kit.music() + "/The Show/One.mp3"));
}

TEST_F(QueueTest, AnItemRemovedWhileEncodingIsNotReportedAsChangedWhenItsRunEnds) {
  kit.loop.run(kit.queue->enqueue(kit.album({albumTrack(1, "First")})));
  // Encoding comes after the download, and here a removal no longer stops the run: it goes on to
  // place its file.
  kit.runUntil([&] { return kit.item("trk1").state == std::string(itemState::encoding); });
  QueueItem encoding = kit.item("trk1");
  std::vector<QueueChange> notices;
  // Subscribing only now keeps the earlier progress notices out, so the list starts just before
  // the removal.
  auto unsubscribe = kit.queue->subscribe(
      [&](const QueueChange& change, std::uint64_t) { notices.push_back(change); });
  kit.queue->removeBatch(encoding.batchId);
  // The run's closing notice is the one that brings the placed file to the library.
  kit.runUntil([&] {
    return std::any_of(notices.begin(), notices.end(),
                       [](const QueueChange& change) { return change.library.count("trk1") > 0; });
  });
  unsubscribe();
  auto removal = std::find_if(notices.begin(), notices.end(), [&](const QueueChange& change) {
    return change.removedItems.count(encoding.key) > 0;
  });
  ASSERT_NE(removal, notices.end());
  // The loop begins at the removal notice itself, which must not list the item as both removed and
  // changed. A later notice naming the key would bring a removed item back for a subscriber that
  // applies the changes in turn.
  for (auto later = removal; later != notices.end(); ++later)
    EXPECT_FALSE(later->items.count(encoding.key));
  // The run still saved its file, which the library keeps.
  EXPECT_TRUE(kit.queue->library().count("trk1"));
}

TEST_F(QueueTest, APlayedTrackIsTakenOverWithoutAnotherEngineRun) {
  catalogue::Track track = albumTrack(1, "First");
  // Fetching the track for playing costs the one engine run of this test. The enqueue below must
  // find that file and use it, leaving the count at 1.
  PlayFile played = kit.loop.run(kit.play->fetchForPlay(track));
  EXPECT_EQ(kit.engineUrls.size(), 1u);
  kit.enqueue(kit.album({track}));
  QueueItem item = kit.item("trk1");
  EXPECT_EQ(item.state, "done");
  EXPECT_EQ(item.matchedBy, "played");
  EXPECT_EQ(item.sourceUrl, played.sourceUrl);
  EXPECT_EQ(kit.engineUrls.size(), 1u);
  EXPECT_TRUE(fs::exists(played.path));  // the queue only reads the played file
}

TEST_F(QueueTest, AnEpisodeIsDownloadedDirectly) {
  kit.server.on("GET", "/episodes/one.mp3", FixtureResponse::text("episode-bytes", "audio/mpeg"));
  catalogue::Track episode;
  episode.id = "pod:feed:1";
  episode.title = "Episode One";
  episode.album = "The Show";
  // The file name comes from the direct file rather than from the numbered "01 Artist - Title"
  // pattern, and the question mark is dropped from it: "Episode One?.mp3" is saved as "Episode
  // One.mp3".
  episode.direct =
      catalogue::DirectFile{kit.server.baseUrl() + "/episodes/one.mp3", "Episode One?.mp3"};
  EnqueueRequest request;
  request.source = "podcast:feed";
  request.title = "The Show";
  request.tracks = {episode};
  kit.enqueue(request);
  QueueItem item = kit.item("pod:feed:1");
  EXPECT_EQ(item.state, "done");
  EXPECT_EQ(item.path, kit.music() + "/The Show/Episode One.mp3");
  // The bytes match what the server sent, so a direct file is neither encoded again nor given
  // tags.
  EXPECT_EQ(readWholeFile(*item.path), "episode-bytes");
  EXPECT_TRUE(kit.engineUrls.empty());
}

TEST_F(QueueTest, EnqueueRulesForOneBatch) {
  // The first track is listed twice on purpose: three entries give two queued items, one per track
  // id.
  auto album = kit.album({albumTrack(1, "First"), albumTrack(1, "First"), albumTrack(2, "Second")});
  // A source given with the request is recorded as "given", not under a name for how the finder
  // matched it.
  album.sources = {{"trk2", "https://www.youtube.com/watch?v=given"}};
  auto counts = kit.enqueue(album);
  EXPECT_EQ(counts.queued, 2);
  EXPECT_EQ(kit.queue->items().size(), 2u);
  EXPECT_EQ(kit.item("trk2").matchedBy, "given");

  // Another page with the same title gets its own folder; the first keeps its name.
  auto other = kit.album({albumTrack(3, "Third")});
  other.source = "playlist:p1";
  // The title differs from the first album's only in case. Names are compared without regard to
  // case, since both would be the same folder on some file systems, so this one becomes "album -
  // one (2)".
  other.title = "album: one";
  kit.enqueue(other);
  EXPECT_EQ(kit.queue->folders().at("playlist:p1"), "album - one (2)");
  EXPECT_TRUE(fs::exists(kit.music() + "/album - one (2)/01 Artist - Third.mp3"));
  EXPECT_EQ(kit.queue->latestFor("trk3")->batchId, *kit.queue->batchOfTrack("trk3"));
  auto items = kit.queue->batchItems(kit.item("trk1").batchId);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].track.id, "trk1");

  // The check for an existing track looks at the disk and not just at the library. With its file
  // deleted, trk2 is queued again while trk1 is skipped.
  fs::remove(kit.music() + "/Album - One/02 Artist - Second.mp3");
  auto again = kit.enqueue(kit.album({albumTrack(1, "First"), albumTrack(2, "Second")}));
  EXPECT_EQ(again.skipped, 1);
  EXPECT_EQ(again.queued, 1);
  EXPECT_EQ(kit.item("trk2").path, kit.music() + "/Album - One/02 Artist - Second.mp3");

  // Clearing the finished batches leaves the library alone, so both tracks are still found there,
  // and the unknown trk9 is left out of the answer.
  kit.queue->clearFinished();
  EXPECT_EQ(kit.queue->batches().size(), 0u);
  auto set = kit.loop.run(kit.queue->inLibrary({"trk1", "trk2", "trk9"}, "mp3"));
  EXPECT_EQ(set, (std::set<std::string>{"trk1", "trk2"}));
}

TEST_F(QueueTest, SourcesThatAreNotVideoAddressesAreRefusedChangingNothing) {
  kit.unmatched = {"trk1"};
  kit.enqueue(kit.album({albumTrack(1, "First")}));
  const QueueItem failed = kit.item("trk1");
  ASSERT_TRUE(failed.candidates);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> call;
  };
  // These are the three ways an address can enter the queue from outside; each has to refuse a bad
  // one by itself.
  const std::vector<Case> calls{
      {"enqueue",
       [&](const std::string& url) {
         auto other = kit.album({albumTrack(2, "Second")});
         // A separate source would create a second batch if the enqueue got that far, so the batch
         // count of one at the end shows that it was refused beforehand.
         other.source = "album:other";
         other.sources = {{"trk2", url}};
         kit.enqueue(other);
       }},
      {"retry", [&](const std::string& url) { kit.queue->retry(failed.key, url); }},
      {"pick",
       [&](const std::string& url) {
         finder::SourceCandidate candidate = failed.candidates->front();
         candidate.url = url;
         kit.queue->pick(failed.key, candidate);
       }},
  };
  for (const std::string& url :
       {"--exec=touch " + (kit.temp / "ran"), std::string("--batch-file=/etc/passwd"),
        std::string("--config-locations=/tmp"), std::string("file:///etc/passwd"),
        std::string("https://evil.example/watch?v=x")}) {
    // The values cover text that a command line would read as an option, a local file address and
    // a foreign host. Each must throw before anything is queued, which the unchanged counts and
    // the empty engine list confirm after the loop.
    for (const auto& [name, call] : calls)
      EXPECT_THROW(call(url), std::invalid_argument) << name << " " << url;
  }
  kit.runUntilIdle();
  EXPECT_EQ(kit.queue->batches().size(), 1u);
  EXPECT_EQ(kit.queue->items().size(), 1u);
  EXPECT_EQ(kit.item("trk1").state, "failed");
  EXPECT_TRUE(kit.engineUrls.empty());
}

TEST_F(QueueTest, SubfoldersAreCleanedPartByPartAndStayInTheBatchFolder) {
  // Pairs a requested subfolder with what should be kept of it; an empty value means the file goes
  // straight into the batch folder.
  struct Case {
    std::string subfolder;
    std::optional<std::string> kept;
  };
  // Each part is cleaned alone: ".." becomes "_", a leading slash is dropped, a backslash
  // separates parts like a slash, a colon becomes " -", and CON, a reserved name on Windows, gets
  // an underscore. "//" has no parts left, so there is no subfolder.
  const std::vector<Case> cases{
      {"../../../escaped", "_/_/_/escaped"}, {"/abs/olute", "abs/olute"}, {"a\\..\\b", "a/_/b"},
      {"Disc: 1/CON", "Disc - 1/CON_"},      {"//", std::nullopt},
  };
  auto album = kit.album({});
  album.placement.emplace();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    int number = static_cast<int>(i) + 1;
    album.tracks.push_back(albumTrack(number, "Song"));
    // Placements run parallel to the tracks, one for each in the same order, with the position
    // counted from 0 and the number from 1.
    album.placement->push_back({number - 1, number, cases[i].subfolder});
  }
  kit.enqueue(album);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [subfolder, kept] = cases[i];
    QueueItem item = kit.item("trk" + std::to_string(i + 1));
    EXPECT_EQ(item.subfolder, kept) << subfolder;
    std::string folder = kit.music() + "/Album - One" + (kept ? "/" + *kept : "");
    // The fixed "0" before the number is enough because the table has fewer than ten cases.
    EXPECT_EQ(item.path, folder + "/0" + std::to_string(i + 1) + " Artist - Song.mp3") << subfolder;
  }
}

TEST_F(QueueTest, TitlesLongInBytesAreSavedWithTheirLyricsBesideThem) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // File names are commonly limited to 255 bytes, not characters. In UTF-8 these titles take 300 x
  // 2 = 600, 100 x 3 = 300 and 100 x 4 = 400 bytes, so all three must be shortened, and the
  // album's folder name likewise.
  std::vector<catalogue::Track> tracks{albumTrack(1, repeat("\u00E9", 300)),
                                       albumTrack(2, repeat("\u6F22", 100)),
                                       albumTrack(3, repeat("\U0001F600", 100))};
  auto album = kit.album(tracks);
  album.title = repeat("\u6F22", 100);
  kit.enqueue(album);
  for (const auto& track : tracks) {
    QueueItem item = kit.item(track.id);
    EXPECT_EQ(item.state, "done") << item.error.value_or("");
    ASSERT_TRUE(item.path);
    EXPECT_TRUE(fs::is_regular_file(*item.path));
    // The lyrics path is derived from the saved audio path, so this also shows that both names
    // were shortened to the same stem.
    EXPECT_TRUE(fs::is_regular_file(lyricsPath(*item.path)));
    EXPECT_LE(fs::path(*item.path).filename().string().size(), 255u);
  }
}

// Has no SetUp, because the queue reads its saved state when it starts: a test must write
// queue.json first and call kit.start() afterwards.
class QueueRestoreTest : public ::testing::Test {
 protected:
  QueueKit kit;
};

TEST_F(QueueRestoreTest, UnfinishedItemsResumeKeepingTheirAttempts) {
  catalogue::Track track = albumTrack(1, "First");
  // The first item was cut off in the middle of its download with one attempt behind it. The
  // second belongs to a batch that is not in the file and must be dropped, which leaves one item
  // after loading.
  Json state{{"batches", Json::array({Json{{"id", "b1"},
                                           {"source", "album:alb1"},
                                           {"title", "Album"},
                                           {"cover", nullptr},
                                           {"createdAt", 5},
                                           {"done", false},
                                           {"folder", kit.music() + "/Album"}}})},
             {"items", Json::array({Json{{"key", "b1:trk1"},
                                         {"batchId", "b1"},
                                         {"track", track},
                                         {"index", 0},
                                         {"format", "mp3"},
                                         {"state", "downloading"},
                                         {"progress", 40},
                                         {"attempts", 1},
                                         {"sourceUrl", "https://www.youtube.com/watch?v=x"},
                                         {"matchedBy", "ytmusic_song"}},
                                    Json{{"key", "gone:trk2"},
                                         {"batchId", "gone"},
                                         {"track", track},
                                         {"index", 0},
                                         {"format", "mp3"},
                                         {"state", "queued"},
                                         {"progress", 0},
                                         {"attempts", 0}}})},
             {"library", Json::object()},
             {"folders", Json{{"album:alb1", "Album"}}}};
  fs::create_directories(kit.temp / "data");
  writeWholeFile(kit.temp / "data/queue.json", state.dump());
  // A single failure is enough: the saved attempt and this run make two, so the item fails at once
  // instead of waiting for another try.
  kit.engineFailures = {"network"};
  kit.start();
  kit.runUntilIdle();
  QueueItem item = kit.item("trk1");
  EXPECT_EQ(item.state, "failed");  // its earlier attempt counts: no second automatic run
  EXPECT_EQ(item.attempts, 2);
  EXPECT_FALSE(item.matchConfidence);  // files from before it was kept still load
  EXPECT_EQ(kit.queue->items().size(), 1u);
  EXPECT_EQ(kit.engineUrls, std::vector<std::string>{"https://www.youtube.com/watch?v=x"});
}

TEST_F(QueueRestoreTest, PathsAndSourcesFromTheFileAreTakenOnlyInsideTheDownloadFolder) {
  std::string victim = kit.temp / "victim.mp3";
  writeWholeFile(victim, "the user's own file");
  // The number and index come from the last digit of the id: "trk1" gives track 1 with index 0,
  // "trk3" gives track 3 with index 2.
  auto item = [](const std::string& trackId, const char* state) {
    return Json{{"key", "b1:" + trackId},
                {"batchId", "b1"},
                {"track", albumTrack(trackId.back() - '0', "Song")},
                {"index", trackId.back() - '1'},
                {"format", "mp3"},
                {"state", state},
                {"progress", 0},
                {"attempts", 0}};
  };
  // The unfinished item will really run, so each of these saved values could do something if
  // believed. The file to replace must stay untouched, the subfolder is cleaned to "_/_/up", and
  // the bad source is dropped so that the finder supplies an address again.
  Json unfinished = item("trk1", "downloading");
  unfinished["replaces"] = victim;
  unfinished["subfolder"] = "../../up";
  unfinished["sourceUrl"] = "--exec=touch " + (kit.temp / "ran");
  unfinished["matchedBy"] = "given";
  Json aside = item("trk2", "done");
  aside["path"] = "/etc/passwd";
  Json climbing = item("trk3", "done");
  // This path starts with the download folder and leaves it through "..", so comparing prefixes
  // alone would wrongly accept it.
  climbing["path"] = kit.music() + "/../victim.mp3";
  Json state{{"batches", Json::array({Json{{"id", "b1"},
                                           {"title", "Album"},
                                           {"createdAt", 5},
                                           {"done", false},
                                           {"folder", kit.temp / "elsewhere"}}})},
             {"items", Json::array({unfinished, aside, climbing})},
             {"library", Json{{"trk2", "/etc/passwd"}, {"trk3", kit.music() + "/../victim.mp3"}}},
             {"folders", Json{{"album:up", "../../up"}}}};
  fs::create_directories(kit.temp / "data");
  writeWholeFile(kit.temp / "data/queue.json", state.dump());
  kit.start();
  kit.runUntilIdle();
  QueueItem resumed = kit.item("trk1");
  EXPECT_EQ(resumed.state, "done");
  // The saved batch folder lies outside the download folder and is not used; a new one is named
  // after the batch title, "Album".
  EXPECT_EQ(resumed.path, kit.music() + "/Album/_/_/up/01 Artist - Song.mp3");
  EXPECT_EQ(kit.engineUrls, std::vector<std::string>{"https://www.youtube.com/watch?v=trk1"});
  EXPECT_EQ(readWholeFile(victim), "the user's own file");
  EXPECT_FALSE(fs::exists(kit.temp / "elsewhere"));
  EXPECT_FALSE(fs::exists(kit.temp / "ran"));
  EXPECT_EQ(kit.item("trk2").path, std::nullopt);
  EXPECT_EQ(kit.item("trk3").path, std::nullopt);
  EXPECT_EQ(kit.queue->library(), (std::map<std::string, std::string>{{"trk1", *resumed.path}}));
  // A saved folder name is cleaned as one single name, unlike a subfolder, which is cleaned part
  // by part. No slash remains, so it cannot lead out of the download folder.
  EXPECT_EQ(kit.queue->folders().at("album:up"), "-..-up");
}

TEST_F(QueueRestoreTest, BatchItemsFollowTheIndexAndLatestForTheNewestBatch) {
  auto batch = [](const char* id, std::int64_t createdAt) {
    return Json{{"id", id},     {"title", id},         {"cover", nullptr}, {"createdAt", createdAt},
                {"done", true}, {"folder", "/music/x"}};
  };
  auto item = [](const char* batchId, const char* trackId, int index) {
    catalogue::Track track = albumTrack(1, "First");
    // The id is replaced so that items can differ, or repeat across batches as "shared" does,
    // while the rest of the track stays the same.
    track.id = trackId;
    return Json{{"key", std::string(batchId) + ":" + trackId},
                {"batchId", batchId},
                {"track", track},
                {"index", index},
                {"format", "mp3"},
                {"state", "done"},
                {"progress", 100},
                {"attempts", 1}};
  };
  // The order is mixed deliberately. The items of "old" are not listed by index, and the first
  // "shared" entry belongs to "mid", so neither list can be right merely by following the file.
  Json state{
      {"batches",
       Json::array({batch("old", 5), batch("new", 9), batch("tie", 9), batch("mid", 7)})},
      {"items", Json::array({item("mid", "shared", 0), item("old", "c", 2), item("old", "a", 0),
                             item("old", "b", 1), item("old", "a2", 0), item("old", "shared", 3),
                             item("new", "shared", 0), item("tie", "shared", 0)})},
      {"library", Json::object()},
      {"folders", Json::object()}};
  fs::create_directories(kit.temp / "data");
  writeWholeFile(kit.temp / "data/queue.json", state.dump());
  kit.start();
  std::vector<std::string> order;
  for (const QueueItem& listed : kit.queue->batchItems("old")) order.push_back(listed.track.id);
  // "a" and "a2" both have index 0 and keep the order they have in the file; the others follow by
  // index.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a2", "b", "c", "shared"}));
  // The newest batch wins; of two equally new, the first inserted.
  ASSERT_TRUE(kit.queue->latestFor("shared"));
  EXPECT_EQ(kit.queue->latestFor("shared")->batchId, "new");
  EXPECT_EQ(kit.queue->batchOfTrack("shared"), "new");
  EXPECT_FALSE(kit.queue->latestFor("missing"));
}

TEST_F(QueueRestoreTest, RestoredItemsStartNoMoreWorkersThanTheSavedSettingsAllow) {
  Json items = Json::array();
  for (int number : {1, 2, 3}) {
    catalogue::Track track = albumTrack(number, "Song " + std::to_string(number));
    items.push_back(Json{{"key", "b1:" + track.id},
                         {"batchId", "b1"},
                         {"track", track},
                         {"index", number},
                         {"format", "mp3"},
                         {"state", "queued"},
                         {"progress", 0},
                         {"attempts", 0}});
  }
  // The batch carries only a few fields, and the library and folders are left out altogether; such
  // a file must still load.
  Json state{{"batches", Json::array({Json{{"id", "b1"}, {"title", "Album"}, {"done", false}}})},
             {"items", items}};
  fs::create_directories(kit.temp / "data");
  writeWholeFile(kit.temp / "data/queue.json", state.dump());
  writeWholeFile(kit.temp / "data/settings.json", R"({"concurrency":1})");
  // Since no run can finish, no worker becomes free to take a second item, and the count below
  // shows only what the start itself set going.
  kit.engineHangs = true;
  kit.start();
  int started = 0;
  // An item's attempts go up when its run begins, so the sum over the three items, all saved with
  // 0, is the number of runs started.
  for (const auto& item : kit.queue->items()) started += item->attempts;
  EXPECT_EQ(started, 1);
  // The hanging run has to be cancelled and allowed to end, so that the queue is idle before the
  // kit is torn down.
  kit.queue->cancelBatch("b1");
  kit.runUntil([&] { return !kit.queue->busy(); });
}

TEST_F(QueueRestoreTest, ASaveAfterARestoreKeepsWhatDidNotChangeAndWritesWhatDid) {
  // Builds a finished item through the real type rather than by hand, so its JSON has the very
  // fields and order that the queue itself writes.
  auto finished = [&](int number, const std::string& title) {
    QueueItem item;
    item.track = albumTrack(number, title);
    item.key = "b1:" + item.track.id;
    item.batchId = "b1";
    item.index = number - 1;
    item.format = "mp3";
    item.state = itemState::done;
    item.progress = 100;
    item.path = kit.music() + "/before/" + title + ".mp3";
    item.attempts = 1;
    return item;
  };
  Batch batch{"b1", "album:alb1", "Album", std::nullopt, 5, true, kit.music() + "/Album",
              {},   {},           {},      {},           {}};
  // Text the file must escape, or keep as it is, beside plain text.
  Json kept = finished(2, "Zweite \"Stück\" \\ Tab\t🎵");
  // This library entry has no item in the queue. A save must carry it over even though nothing in
  // the list refers to it.
  std::string elsewhere = kit.music() + "/elsewhere/Nine \"été\"\t\\.mp3";
  // Failed, so that its retry makes a new file (a finished one is replaced
  // in place).
  Json failed = finished(1, "First");
  failed["state"] = itemState::failed;
  failed.erase("path");
  Json state{{"batches", Json::array({batch})},
             {"items", Json::array({failed, kept})},
             {"library", Json{{"trk1", kit.music() + "/before/First.mp3"}, {"trk9", elsewhere}}},
             {"folders", Json{{"album:alb1", "Album"}}}};
  fs::create_directories(kit.temp / "data");
  // Written with dumpJson, the same writer the checks below use, so that an unchanged item can be
  // compared as exact text.
  writeWholeFile(kit.temp / "data/queue.json", dumpJson(state));
  kit.start();

  kit.queue->retry("b1:trk1");
  kit.runUntilIdle();
  std::string fetched = kit.item("trk1").path.value_or("");
  // If the new path were the old one, the later checks could not tell an updated entry from a
  // stale one, so the test stops here in that case.
  ASSERT_NE(fetched, kit.music() + "/before/First.mp3");
  // The file is read only after the flush has finished; before that it might still hold an earlier
  // state.
  kit.loop.run(kit.queue->flush());
  std::string text = readWholeFile(kit.temp / "data/queue.json");
  Json saved = parseJson(text);
  EXPECT_EQ(saved["items"][0]["path"], fetched);
  // The untouched item must appear character for character, with its quotes, backslash, tab and
  // emoji written as they were before.
  EXPECT_NE(text.find(dumpJson(kept)), std::string::npos);
  EXPECT_EQ(saved["library"], (Json{{"trk1", fetched}, {"trk9", elsewhere}}));
  // Written piece by piece, yet as the JSON library writes the whole state.
  EXPECT_EQ(text, dumpJson(kit.queue->snapshot()));
}

TEST_F(QueueRestoreTest, ACorruptFileIsKeptAsideAndTheQueueStartsEmpty) {
  fs::create_directories(kit.temp / "data");
  // The text breaks off inside an array, so it cannot be parsed. Its bytes must be found unchanged
  // in queue.json.bad, and the queue must then be able to save a new file under the usual name.
  writeWholeFile(kit.temp / "data/queue.json", "{\"batches\": [");
  kit.start();
  EXPECT_EQ(kit.queue->items().size(), 0u);
  EXPECT_EQ(readWholeFile(kit.temp / "data/queue.json.bad"), "{\"batches\": [");
  kit.enqueue(kit.album({albumTrack(1, "First")}));
  EXPECT_EQ(kit.savedQueue()["items"].size(), 1u);
}

}  // namespace
}  // namespace sondrel::pipeline::testing
