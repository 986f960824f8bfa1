/*
 * Checks the lyrics lookup and the LRC text functions. The fixture redirects the lrclib.net
 * endpoint to a local server, so each lookup runs as real HTTP requests whose count, order and
 * query the tests can read back. A lookup asks for an exact match first and falls back to a search
 * when that gives nothing usable. The plain tests at the end need no server: they write and parse
 * LRC text directly, including malformed and very long lines.
 */
#include "core/pipeline/lyrics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/future.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_folder.h"

namespace sondrel::pipeline {
namespace {
using catalogue::Track;
using testing::FixtureRequest;
using testing::FixtureResponse;

Track song() {
  Track track;
  track.id = "t1";
  track.title = "Song";
  track.artists = {{"Artist", std::nullopt}, {"Guest", std::nullopt}};
  track.album = "Album";
  // 200.4 seconds, so the expected duration=200 in the query also shows that whole seconds are
  // sent.
  track.durationMs = 200'400;
  return track;
}

// Builds one service answer. A missing text is sent as JSON null rather than left out, and the
// duration is in seconds, unlike the track's milliseconds.
Json record(std::optional<std::string> synced, std::optional<std::string> plain,
            double duration = 200, bool instrumental = false) {
  return Json{{"instrumental", instrumental},
              {"syncedLyrics", synced ? Json(*synced) : Json(nullptr)},
              {"plainLyrics", plain ? Json(*plain) : Json(nullptr)},
              {"duration", duration}};
}

class LyricsTest : public ::testing::Test {
 protected:
  // The endpoint table is global, so the destructor clears it; a later test would otherwise be
  // sent to a server that is gone. The server is a member and is already built when this body
  // runs.
  LyricsTest() { Endpoints::global().set({{"lrclib.net", server.baseUrl()}}); }
  ~LyricsTest() override { Endpoints::global().clear(); }
  std::optional<Lyrics> fetch(Track track = song()) { return loop.run(lyrics.fetchLyrics(track)); }

  testing::FixtureServer server;
  testing::ScopedFakeClock clock;
  AppLoop loop;
  LyricsLookup lyrics;
};

TEST_F(LyricsTest, ExactLookupSendsTheQueryInOrderWithTheAppsUserAgent) {
  server.on("GET", "/api/get", FixtureResponse::json(record("[00:01.00]La", "La").dump()));
  auto lyrics = fetch();
  ASSERT_TRUE(lyrics);
  EXPECT_EQ(lyrics->synced, "[00:01.00]La");
  EXPECT_EQ(lyrics->plain, "La");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the first of the song's two artists is sent; the guest is left out of the query.
  EXPECT_EQ(requests[0].query, "artist_name=Artist&track_name=Song&album_name=Album&duration=200");
  EXPECT_EQ(requests[0].header("user-agent"), "Sondrel Desktop (https://sondrel.app)");
}

TEST_F(LyricsTest, SearchFallbackKeepsTheWindowAndPutsSyncedFirst) {
  struct Case {
    const char* name;
    FixtureResponse exact;
    Json search;
    std::optional<std::string> synced, plain;
  };
  // Each exact answer here is unusable in its own way: missing, marked instrumental despite having
  // text, without lyrics, or not JSON. In the first case the hit of 203 seconds falls outside the
  // window around the song's 200 and is dropped although it is synced, while 201 stays. In the
  // third, A moves ahead of the plain hit but also stays ahead of B, because synced hits keep the
  // service's order among themselves.
  std::vector<Case> cases{
      {"not found, plain one second off beats synced three seconds off",
       FixtureResponse::json("{}", 404),
       Json::array({record("[00:01.00]Far", "Far", 203), record(std::nullopt, "Near", 201)}),
       std::nullopt, "Near"},
      {"instrumental exact answer, only instrumental hits",
       FixtureResponse::json(record("x", "x", 200, true).dump()),
       Json::array({record("[00:01.00]x", "x", 200, true)}), std::nullopt, std::nullopt},
      {"synced hits come first, service order otherwise",
       FixtureResponse::json(record(std::nullopt, std::nullopt).dump()),
       Json::array({record(std::nullopt, "Plain", 200), record("[00:01.00]A", "A", 200),
                    record("[00:01.00]B", "B", 200)}),
       "[00:01.00]A", "A"},
      {"unreadable exact answer", FixtureResponse::text("<html>", "text/html"),
       Json::array({record(std::nullopt, "Only", 200)}), std::nullopt, "Only"},
  };
  for (auto& item : cases) {
    SCOPED_TRACE(item.name);
    // Forgets the requests of the case before, so that index 1 below is this case's search.
    server.clearRequests();
    server.on("GET", "/api/get", item.exact);
    server.on("GET", "/api/search", FixtureResponse::json(item.search.dump()));
    auto lyrics = fetch();
    // With neither text expected, the lookup must give no value at all rather than a Lyrics with
    // both fields empty.
    EXPECT_EQ(lyrics.has_value(), item.synced || item.plain);
    if (lyrics) {
      EXPECT_EQ(lyrics->synced, item.synced);
      EXPECT_EQ(lyrics->plain, item.plain);
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].query, "artist_name=Artist&track_name=Song");
  }
}

TEST_F(LyricsTest, NeverFailsAndAsksNothingWithoutAnArtist) {
  Track anonymous = song();
  anonymous.artists.clear();
  EXPECT_FALSE(fetch(anonymous));
  EXPECT_TRUE(server.requests().empty());

  server.on("GET", "/api/get", FixtureResponse::json("{}", 404));
  server.on("GET", "/api/search", FixtureResponse::json("{}", 500));
  EXPECT_FALSE(fetch());

  // A token cancelled beforehand also gives an empty result; the lookup does not throw Cancelled
  // to its caller.
  CancelSource cancel;
  cancel.cancel();
  EXPECT_FALSE(loop.run(lyrics.fetchLyrics(song(), cancel.token())));
}

TEST_F(LyricsTest, RequestsGoOutOneAtATime) {
  // Atomic because the server's handler and the test's loop can run on different threads. The
  // handler raises the count on entry, notes the highest value and lowers it before answering.
  std::atomic<int> inFlight = 0, most = 0;
  server.handle("GET", "/api/get", [&](const FixtureRequest&) {
    int now = ++inFlight;
    most = std::max(most.load(), now);
    // Keeps the request open long enough for a second one to overlap it, which would raise the
    // highest count to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --inFlight;
    return FixtureResponse::json(record(std::nullopt, "x").dump());
  });
  auto both = [&]() -> Task<int> {
    // Both lookups are started before either is awaited, so holding the second request back is the
    // lookup's own doing.
    auto first = spawn(lyrics.fetchLyrics(song()));
    auto second = spawn(lyrics.fetchLyrics(song()));
    int found = (co_await first.wait()).has_value() + (co_await second.wait()).has_value();
    co_return found;
  };
  EXPECT_EQ(loop.run(both()), 2);
  EXPECT_EQ(most.load(), 1);
}

TEST(LrcText, WritesTheHeaderAndTrimsTheLines) {
  EXPECT_EQ(lrcText(song(), "\n [00:01.00]La\n"),
            "[ti:Song]\n[ar:Artist, Guest]\n[al:Album]\n[00:01.00]La\n");
  Track single = song();
  // A track without an album gets no [al:] line, rather than an empty one.
  single.album.reset();
  EXPECT_EQ(lrcText(single, "[00:01.00]La"), "[ti:Song]\n[ar:Artist, Guest]\n[00:01.00]La\n");
}

TEST(ParseLrc, ReadsStampsAndSortsByTime) {
  // Text after the last stamp is trimmed. [01:02:50] takes a colon before the fraction and gives
  // 60 + 2 + 0.50 = 62.5. Two stamps on one line give two entries with the same text, and a bare
  // stamp gives an entry with empty text. The title tag and the line without a stamp give none.
  auto lines = parseLrc(
      "[ti:Song]\r\n[00:05.00]One\r\n[00:01.00]Two\n[01:02:50] Colon \n"
      "[00:12.34][00:45.67]Hey\n[00:07]\nno stamp");
  std::vector<LyricLine> expected{{1, "Two"},     {5, "One"},     {7, ""},
                                  {12.34, "Hey"}, {45.67, "Hey"}, {62.5, "Colon"}};
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].time, expected[i].time, 1e-9);
    EXPECT_EQ(lines[i].text, expected[i].text);
  }
}

TEST(ParseLrc, RejectsMalformedStampsAndSurvivesHugeLines) {
  // Of all these lines two remain. [0:1.5] is valid with single digits, the [x] after it is
  // dropped, and the unclosed [y stays as text. The 400000-character runs cover a long text, a
  // bracket that never closes and a stamp full of brackets; only the first has a valid stamp.
  auto lines = parseLrc(
      "[1234:00.00]four digits\n[00:123]three\n[00:12.3456]long fraction\n[0:1.5][x]  Mixed [y\n"
      "[00:02]" +
      std::string(400000, 'a') + "\n[" + std::string(400000, '1') +
      "\n[00:" + std::string(400000, '[') + "]");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (LyricLine{1.5, "Mixed [y"}));
  EXPECT_EQ(lines[1].time, 2);
  EXPECT_EQ(lines[1].text.size(), 400000u);
}

TEST_F(LyricsTest, LyricsForReadsTheFileBesideTheAudioFirstAndRemembersAnswers) {
  testing::TempFolder folder;
  testing::writeWholeFile(folder / "01 A - B.lrc", "[ti:B]\n[00:02.00]Line\n");
  ReadText readText = [](std::string path) -> Task<std::optional<std::string>> {
    // An empty text is passed on as no file.
    std::string text = testing::readWholeFile(path);
    co_return text.empty() ? std::nullopt : std::optional(text);
  };
  // The path given is that of the .mp3; the lookup itself looks for the .lrc of the same name
  // beside it.
  auto fromFile = loop.run(lyrics.lyricsFor("saved", song(), folder / "01 A - B.mp3", readText));
  ASSERT_TRUE(fromFile.lines);
  EXPECT_EQ(*fromFile.lines, (std::vector<LyricLine>{{2, "Line"}}));
  EXPECT_TRUE(server.requests().empty());

  server.on("GET", "/api/get", FixtureResponse::json(record("[00:03.00]Net", "Net").dump()));
  auto fetched = loop.run(lyrics.lyricsFor("t1", song(), std::nullopt, readText));
  ASSERT_TRUE(fetched.lines);
  EXPECT_EQ(fetched.lines->front().text, "Net");
  EXPECT_EQ(fetched.plain, "Net");
  // The same key again is answered from memory, so the server's count stays at 1.
  loop.run(lyrics.lyricsFor("t1", song(), std::nullopt, readText));
  EXPECT_EQ(server.requests().size(), 1u);

  // With neither a track nor an audio file there is nothing to look up, and both fields stay
  // empty.
  auto none = loop.run(lyrics.lyricsFor("x", std::nullopt, std::nullopt, readText));
  EXPECT_FALSE(none.lines);
  EXPECT_FALSE(none.plain);
}

}  // namespace
}  // namespace sondrel::pipeline
