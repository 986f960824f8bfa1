// Playlist files beside each finished batch, and the source quality each
// item keeps, through the queue with the fake engine and the real encoder.

#include "core/pipeline/batch_playlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

// Shared folders count only as whole names: /m/Al and /m/Album have just /m in common, so the
// result climbs one level and enters ../Album. A trailing slash on the folder changes nothing, and
// backslashes work as separators. Paths on different drives have no relative form, so the target
// comes back as it was.
TEST(BatchPlaylist, RelativePaths) {
  struct Case {
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"/m/Album", "/m/Album/01 A - B.mp3", "01 A - B.mp3"},
      {"/m/Album", "/m/Album/Disc 1/01 A - B.mp3", "Disc 1/01 A - B.mp3"},
      {"/m/Album/", "/m/Other/01 A - B.mp3", "../Other/01 A - B.mp3"},
      {"/m/Al", "/m/Album/01 A - B.mp3", "../Album/01 A - B.mp3"},
      {"/m/Album", "/x/y/z.mp3", "../../x/y/z.mp3"},
      {"C:\\Music\\Album", "C:\\Music\\Album\\01 A - B.mp3", "01 A - B.mp3"},
      {"C:/Music/Album", "D:/Old/01 A - B.mp3", "D:/Old/01 A - B.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(relativePath(c.from, c.to), c.expected);
  }
}

// An entry needs a saved path and a state of done or skipped. The cancelled item has a path and is
// still left out, and the failed one has none. The list keeps the order given and does not sort by
// the track number in the file name.
TEST(BatchPlaylist, ListsSavedFilesInTheOrderGiven) {
  auto item = [](const char* title, const char* state, std::optional<std::string> path) {
    QueueItem made;
    made.track = albumTrack(1, title);
    made.state = state;
    made.path = std::move(path);
    return made;
  };
  QueueItem unnamed = item("", "done", "/m/Album/02 Unknown Artist - Untitled.mp3");
  unnamed.track.artists.clear();
  unnamed.track.durationMs.reset();
  // A line break in the title would split the EXTINF line, so it becomes a space. A file name
  // starting with # would read as a comment, so the entry gets ./ in front.
  QueueItem broken = item("Two\nLines", "done", "/m/Album/#1 Hit.mp3");
  // Lengths are written in whole seconds, rounded to the nearest: 61.6 s becomes 62, not 61.
  broken.track.durationMs = 61'600;
  std::vector<QueueItem> items = {
      item("Third", "done", "/m/Album/03 Artist - Third.mp3"),
      item("Failed", "failed", std::nullopt),
      unnamed,
      item("Had it", "skipped", "/m/Other/01 Artist - Had it.mp3"),
      broken,
      item("Cancelled", "cancelled", "/m/Album/09 Artist - Cancelled.mp3"),
  };
  EXPECT_EQ(playlistText("/m/Album", items),
            "#EXTM3U\n"
            "#EXTINF:1,Artist - Third\n03 Artist - Third.mp3\n"
            "#EXTINF:-1,Unknown Artist - Untitled\n02 Unknown Artist - Untitled.mp3\n"
            "#EXTINF:1,Artist - Had it\n../Other/01 Artist - Had it.mp3\n"
            "#EXTINF:62,Artist - Two Lines\n./#1 Hit.mp3\n");
  // With no entry left there is no playlist text at all, rather than a file holding only the
  // header.
  EXPECT_EQ(playlistText("/m/Album", {item("Failed", "failed", std::nullopt)}), std::nullopt);
}

// Only the two track sources go without a playlist. A batch with no source still keeps one, so a
// missing source must not be taken for a single song.
TEST(BatchPlaylist, EveryBatchButASingleSongsKeepsOne) {
  for (auto [source, keeps] : {std::pair<std::optional<std::string>, bool>{"album:a1", true},
                               {"playlist:p1", true},
                               {"podcast:123", true},
                               {"artist:x", true},
                               {"apple:album:us:1", true},
                               {std::nullopt, true},
                               {"track:t1", false},
                               {"apple:track:us:2", false}}) {
    Batch batch;
    batch.source = source;
    EXPECT_EQ(keepsPlaylist(batch), keeps) << source.value_or("(none)");
  }
}

class PlaylistQueueTest : public ::testing::Test {
 protected:
  // Starts the queue before each test of this fixture. A test that must put a queue file in place
  // first makes its own QueueKit instead.
  void SetUp() override { kit.start(); }
  // Flushes the queue first so that pending writes have reached the disk before the file is read.
  // A missing file gives "(none)", which shows up readably in a failed comparison.
  std::string written(const std::string& path) {
    kit.loop.run(kit.queue->flush());
    return fs::exists(path) ? readWholeFile(path) : "(none)";
  }
  // The entries' paths, resolved against the playlist's folder.
  std::vector<std::string> entries(const std::string& playlist) {
    std::vector<std::string> paths;
    std::istringstream lines(written(playlist));
    // Header and EXTINF lines start with #, so what remains are the paths. Normalising them
    // removes ../ and ./ so they compare equal to the absolute paths the queue stores.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#')
        paths.push_back(fs::weakly_canonical(fs::path(playlist).parent_path() / line));
    return paths;
  }
  // The saved files of the batch from `source`, in batch order.
  std::vector<std::string> savedPaths(const std::string& source) {
    std::vector<std::string> paths;
    for (const auto& batch : kit.queue->batches()) {
      if (batch->source != source) continue;
      for (const QueueItem& item : kit.queue->batchItems(batch->id))
        if (item.path) paths.push_back(*item.path);
    }
    return paths;
  }
  // How many seconds of audio ffprobe reads through the playlist. It takes
  // the extended M3U as a live stream's playlist, of one stream's segments.
  double playedSeconds(const std::string& playlist) {
    // The time stamp of the last packet stands for the total length: it only gets near the sum of
    // the tracks if ffprobe could open each entry in turn.
    std::string last = shell("ffprobe -v error -f hls -show_entries packet=pts_time -of csv=p=0 " +
                             shellQuoted(playlist) + " | tail -n 1");
    // Throws when ffprobe printed no number, which fails the test as well.
    return std::stod(last);
  }
  QueueKit kit;
};

TEST_F(PlaylistQueueTest, AnAlbumBatchWritesItsPlaylistInTrackOrder) {
  struct Case {
    const char* what;
    const char* title;
    const char* secondTitle;
    const char* playlist;
    const char* secondLines;
  };
  // The second case shows both spellings side by side. The EXTINF line keeps the title as given,
  // while the folder, the playlist and the track files get cleaned names: "What?/Why <now>" is
  // "What-Why now" on disk.
  const Case cases[] = {
      {"plain names", "Album: One", "Second", "Album - One/Album - One.m3u8",
       "#EXTINF:1,Artist - Second\n02 Artist - Second.mp3\n"},
      {"names unsafe for files", "AC/DC: \"Live\"?", "What?/Why <now>",
       "AC-DC - 'Live'/AC-DC - 'Live'.m3u8",
       "#EXTINF:1,Artist - What?/Why <now>\n02 Artist - What-Why now.mp3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto album =
        kit.album({albumTrack(1, "First"), albumTrack(2, c.secondTitle), albumTrack(3, "Third")});
    // Both cases run through the same queue, so each gets its own source for savedPaths to find
    // its batch by.
    album.source = std::string("album:") + c.what;
    album.title = c.title;
    album.force = true;
    kit.enqueue(album);
    std::string playlist = kit.music() + "/" + c.playlist;
    EXPECT_EQ(written(playlist),
              std::string("#EXTM3U\n#EXTINF:1,Artist - First\n01 Artist - First.mp3\n") +
                  c.secondLines + "#EXTINF:1,Artist - Third\n03 Artist - Third.mp3\n");
    EXPECT_EQ(entries(playlist), savedPaths(album.source.value()));
    // Three tracks of about one second each. The tolerance leaves room for the last packet
    // starting before the end and for encoder padding.
    EXPECT_NEAR(playedSeconds(playlist), 3.0, 0.3);
  }
}

// Follows one album through three stages: one saved track, two after a retry, three after a pick.
// Each stage must rewrite the playlist in batch order, so a track finished late lands in its own
// place and not at the end.
TEST_F(PlaylistQueueTest, ARetriedOrPickedItemUpdatesThePlaylist) {
  std::string playlist = kit.music() + "/Album - One/Album - One.m3u8";
  // The second track finds no match, and one of the other two takes the single engine failure,
  // which leaves one saved file.
  kit.unmatched = {"trk2"};
  kit.engineFailures = {"unavailable"};
  kit.enqueue(kit.album({albumTrack(1, "First"), albumTrack(2, "Second"), albumTrack(3, "Third")}));
  ASSERT_EQ(kit.item("trk2").state, "failed");
  EXPECT_EQ(entries(playlist).size(), 1u);

  kit.unmatched.clear();
  // Does not assume which of the two tracks met the engine failure: whichever did is retried.
  for (const char* id : {"trk1", "trk3"})
    if (kit.item(id).state == "failed") kit.queue->retry(kit.item(id).key);
  kit.runUntilIdle();
  EXPECT_EQ(entries(playlist).size(), 2u);
  EXPECT_EQ(entries(playlist), savedPaths("album:alb1"));

  // An item without a match still carries the candidates that were found, and picking one sends it
  // through the queue again.
  QueueItem failed = kit.item("trk2");
  ASSERT_TRUE(failed.candidates);
  kit.queue->pick(failed.key, failed.candidates->front());
  kit.runUntilIdle();
  EXPECT_EQ(entries(playlist).size(), 3u);
  EXPECT_EQ(entries(playlist), savedPaths("album:alb1"));
  EXPECT_NEAR(playedSeconds(playlist), 3.0, 0.3);

  // A track the library already holds joins the playlist from its own folder.
  auto more = kit.album({albumTrack(1, "First"), albumTrack(2, "Second"), albumTrack(3, "Third")});
  more.source = "playlist:p1";
  more.title = "Mix";
  // Putting a new track in front makes the batch mix one fresh download with three files already
  // saved elsewhere.
  more.tracks.insert(more.tracks.begin(), albumTrack(4, "Fourth"));
  kit.enqueue(more);
  EXPECT_EQ(entries(kit.music() + "/Mix/Mix.m3u8").size(), 4u);
  // The line breaks on both sides make sure the whole line is this path and not just part of a
  // longer one.
  EXPECT_NE(written(kit.music() + "/Mix/Mix.m3u8").find("\n../Album - One/01 Artist - First.mp3\n"),
            std::string::npos);
}

// Each case removes one condition for a playlist: a saved file, a source that keeps one, and the
// setting. The title doubles as folder and playlist name, so the path checked is the one a written
// playlist would have.
TEST_F(PlaylistQueueTest, NoPlaylistWithoutASavedFileForASongOrWhenSwitchedOff) {
  struct Case {
    const char* what;
    const char* source;
    bool setting;
    bool findsNothing;
  };
  const Case cases[] = {
      {"every item failed", "album:failed", true, true},
      {"a single song", "track:trk1", true, false},
      {"switched off", "album:off", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Saved before the batch is queued, and set in each round so that no case inherits the value
    // of the one before.
    kit.loop.run(kit.settings.saveSettings({{"playlistFiles", c.setting}}));
    kit.unmatched = c.findsNothing ? std::set<std::string>{"trk1"} : std::set<std::string>{};
    auto album = kit.album({albumTrack(1, "First")});
    album.source = c.source;
    album.title = c.what;
    album.force = true;
    kit.enqueue(album);
    // Without the flush a playlist still waiting to be written would pass as absent.
    kit.loop.run(kit.queue->flush());
    EXPECT_FALSE(fs::exists(kit.music() + "/" + c.what + "/" + c.what + ".m3u8"));
  }
}

// The recorded codec and rate must describe the download, not the saved file. The cases therefore
// use sources that differ from the output: Opus saved as mp3, and a 32000 Hz mp3 saved as flac.
TEST_F(PlaylistQueueTest, EachItemKeepsWhatItsSourceHeld) {
  struct Case {
    const char* source;
    const char* ffmpeg;  // output options
    const char* format;
    const char* codec;
    int rate;
  };
  const Case cases[] = {
      {"aac.m4a", "-ar 44100 -c:a aac -b:a 128k", "m4a", "aac", 44100},
      {"opus.webm", "-ar 48000 -c:a libopus -b:a 96k", "mp3", "opus", 48000},
      {"lame.mp3", "-ar 32000 -c:a libmp3lame -b:a 160k", "flac", "mp3", 32000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    kit.engineSource = kit.temp / c.source;
    // Makes a two-second tone in the wanted codec, which the fake engine then hands out as its
    // download.
    shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=2 " + std::string(c.ffmpeg) + " " +
          shellQuoted(kit.engineSource));
    auto album = kit.album({albumTrack(1, "First")}, c.format);
    album.force = true;
    kit.enqueue(album);
    QueueItem item = kit.item("trk1");
    ASSERT_EQ(item.state, "done");
    EXPECT_EQ(item.sourceCodec, c.codec);
    EXPECT_EQ(item.sourceRate, c.rate);
    ASSERT_TRUE(item.sourceBitrate);
    // Encoders only come near the bit rate they are asked for, so a wide range around 96k to 160k
    // is accepted.
    EXPECT_GT(*item.sourceBitrate, 32'000);
    EXPECT_LT(*item.sourceBitrate, 256'000);
    Json saved = kit.savedQueue()["items"][0];
    EXPECT_EQ(saved["sourceCodec"], c.codec);
    EXPECT_EQ(saved["sourceBitrate"], *item.sourceBitrate);
    EXPECT_EQ(saved["sourceRate"], c.rate);
  }
}

// The item has no sourceCodec, sourceBitrate or sourceRate. Comparing the whole object means that
// even writing them back as null would fail.
TEST(QueueFile, AnItemSavedWithoutSourceFieldsIsWrittenBackUnchanged) {
  QueueKit kit;
  Json item{{"key", "b1:trk1"},
            {"batchId", "b1"},
            {"track", albumTrack(1, "First")},
            {"index", 0},
            {"format", "mp3"},
            {"state", "done"},
            {"progress", 100},
            {"path", kit.music() + "/Album/01 Artist - First.mp3"},
            {"attempts", 1},
            {"matchedBy", "ytmusic_song"}};
  Json state{{"batches", Json::array({Json{{"id", "b1"},
                                           {"title", "Album"},
                                           {"cover", nullptr},
                                           {"createdAt", 5},
                                           {"done", true},
                                           {"folder", kit.music() + "/Album"}}})},
             {"items", Json::array({item})},
             {"library", Json::object()},
             {"folders", Json::object()}};
  fs::create_directories(kit.temp / "data");
  // The file has to exist before start(), so that the queue loads this state instead of beginning
  // empty.
  writeWholeFile(kit.temp / "data/queue.json", state.dump());
  kit.start();
  // Queuing another track makes the queue save its file again, with the loaded item now written by
  // the current code.
  kit.enqueue(kit.album({albumTrack(2, "Second")}));
  Json saved = kit.savedQueue();
  ASSERT_EQ(saved["items"].size(), 2u);
  EXPECT_EQ(saved["items"][0], item);
}

}  // namespace
}  // namespace sondrel::pipeline::testing
