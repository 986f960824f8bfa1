/*
 * Checks how Apple Music pages become catalogue data, in two layers. The ApplePages tests hand
 * saved or home-made HTML to parseApplePage and compare the page, its tracks and its error texts,
 * with no network involved. The AppleMusicTest tests point music.apple.com at a local server and
 * run openApplePage, completeAppleTrack and applePreview on an AppLoop. There the number of
 * requests the server saw shows what was shared, remembered or never asked for, so each reply has
 * to be registered before the call that fetches it.
 */
#include "core/catalogue/apple_music.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue_caches.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/future.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/unit/catalogue/catalogue_fixtures.h"

namespace sondrel::catalogue {
namespace {
using fixtures::fixtureText;
using testing::FixtureResponse;

const std::string kArt = "https://is1-ssl.mzstatic.com/image/thumb/Music/";

// Starts from a plain text reply and changes nothing but its code, so error replies and good ones
// can be mixed in one onSequence list.
FixtureResponse status(int code, std::string body) {
  auto response = FixtureResponse::text(std::move(body));
  response.status = code;
  return response;
}

// The storefront is fixed to "us", so a fixture has to carry us links: data belonging to another
// storefront is ignored by the parser, as FailureMessages shows.
CataloguePage parseFixture(const std::string& kind, const std::string& id,
                           const std::string& file) {
  return parseApplePage(AppleLink{kind, "us", id}, fixtureText("apple/" + file));
}

// Keeps the order of the page, so a comparison checks the order of the songs as well as which ones
// were left out.
std::vector<std::string> idsOf(const CataloguePage& page) {
  std::vector<std::string> ids;
  for (const auto& track : page.tracks) ids.push_back(track.id);
  return ids;
}

TEST(ApplePages, SongPage) {
  auto page = parseFixture("song", "1001", "song.html");
  // The link's kind is "song", yet the page calls itself "track", and so does its key. The key
  // names the kind because an album and a track could share a number; the id leaves the kind out.
  EXPECT_EQ(page.kind, "track");
  EXPECT_EQ(page.key, "apple:track:us:1001");
  EXPECT_EQ(page.id, "apple:us:1001");
  EXPECT_EQ(page.title, "Paper Lanterns");
  EXPECT_EQ(page.subtitle, "Mira Vale, The Tides");
  EXPECT_EQ(page.image, kArt + "lanterns/640x640bb.jpg");
  EXPECT_EQ(page.color, "rgb(128, 128, 128)");
  EXPECT_EQ(page.year, 2021);
  EXPECT_EQ(page.total, 1);
  EXPECT_EQ(page.nextOffset, std::nullopt);
  ASSERT_EQ(page.tracks.size(), 1u);

  const auto& track = page.tracks[0];
  EXPECT_EQ(track.id, "apple:us:1001");
  EXPECT_EQ(track.durationMs, 215400);        // the item's own length wins over the schema's
  EXPECT_EQ(track.album, "Night Market");     // from the schema
  EXPECT_EQ(track.albumId, "apple:us:2001");  // from the play action
  EXPECT_EQ(track.albumArtist, "Mira Vale");
  // Cover and thumbnail come from one artwork template, filled in at 640 and at 120 pixels.
  EXPECT_EQ(track.thumbnail, kArt + "lanterns/120x120bb.jpg");
  EXPECT_EQ(track.explicit_, true);
  EXPECT_EQ(track.date, "2021-04-09");
  EXPECT_EQ(track.isrc, "USX9P2100001");
  EXPECT_EQ(track.preview, "https://audio-ssl.itunes.apple.com/preview/1001.m4a");
  // A song page does not tell the position on the album, so the number stays empty here;
  // completeAppleTrack can take it from the album page.
  EXPECT_EQ(track.trackNumber, std::nullopt);
}

TEST(ApplePages, DisabledSongIsLeftOutButCounted) {
  auto page = parseFixture("album", "2001", "album_disabled_song.html");
  EXPECT_EQ(page.kind, "album");
  EXPECT_EQ(page.key, "apple:album:us:2001");
  EXPECT_EQ(page.title, "Night Market");
  EXPECT_EQ(page.subtitle, "Mira Vale");  // the genre link is no artist
  EXPECT_EQ(page.image, kArt + "market/640x640bb.jpg");
  EXPECT_EQ(page.color, "rgb(5, 6, 6)");
  EXPECT_EQ(page.year, 2021);
  // The total counts the disabled song too, so it may exceed tracks.size(): here 3 against 2. Code
  // that compares the two must expect that gap.
  EXPECT_EQ(page.total, 3);
  EXPECT_EQ(idsOf(page), (std::vector<std::string>{"apple:us:1001", "apple:us:1003"}));

  const auto& first = page.tracks[0];
  EXPECT_EQ(first.artists, (std::vector<ArtistRef>{{"Mira Vale", std::nullopt}}));
  EXPECT_EQ(first.album, "Night Market");
  EXPECT_EQ(first.albumId, "apple:us:2001");
  EXPECT_EQ(first.albumArtist, "Mira Vale");
  EXPECT_EQ(first.cover, kArt + "market/640x640bb.jpg");
  EXPECT_EQ(first.thumbnail, kArt + "market/120x120bb.jpg");
  EXPECT_EQ(first.trackNumber, 1);
  EXPECT_EQ(first.discNumber, 1);
  EXPECT_EQ(first.tracksCount, 3);
  EXPECT_EQ(first.date, "2021-04-09");
  EXPECT_EQ(first.explicit_, false);
  EXPECT_EQ(first.isrc, "USX9P2100001");  // from the schema track of the same song
  EXPECT_EQ(first.preview, "https://audio-ssl.itunes.apple.com/schema/1001.m4a");
  // A song with no ISRC of its own stays without one; nothing is carried over from its neighbour.
  EXPECT_EQ(page.tracks[1].isrc, std::nullopt);
}

// Both pages yield two tracks, but the count they state differs. A stated 5 becomes the total and
// is copied to each track. In the second file the header's 2 lies below the total of 3, so the
// total does not follow it and the tracks get no count at all, instead of one that contradicts the
// page.
TEST(ApplePages, StatedCountAgainstListedSongs) {
  struct Case {
    std::string file, id;
    std::int64_t total;
    std::optional<int> tracksCount;
  };
  const Case cases[] = {
      {"album_stated_above.html", "2002", 5, 5},             // from the footer's text
      {"album_stated_below.html", "2003", 3, std::nullopt},  // header's 2 beats schema's 9
  };
  for (const auto& c : cases) {
    auto page = parseFixture("album", c.id, c.file);
    EXPECT_EQ(page.total, c.total) << c.file;
    // This has to be an ASSERT: if the list were empty, the loop below would check nothing and
    // still pass.
    ASSERT_EQ(page.tracks.size(), 2u) << c.file;
    for (const auto& track : page.tracks) EXPECT_EQ(track.tracksCount, c.tracksCount) << c.file;
  }
}

TEST(ApplePages, PlaylistSongsKeepTheirOwnAlbums) {
  auto page = parseFixture("playlist", "pl.u-8aAVZAXc1a2b", "playlist.html");
  EXPECT_EQ(page.kind, "playlist");
  EXPECT_EQ(page.key, "apple:playlist:us:pl.u-8aAVZAXc1a2b");
  EXPECT_EQ(page.title, "Late Night Drive");
  EXPECT_EQ(page.subtitle, "Apple Music Indie");
  EXPECT_EQ(page.color, "rgb(0, 0, 0)");
  EXPECT_EQ(page.year, std::nullopt);
  EXPECT_EQ(page.total, 3);  // the song without a length is listed but cannot be built
  ASSERT_EQ(page.tracks.size(), 2u);

  const auto& linked = page.tracks[0];
  EXPECT_EQ(linked.albumId, "apple:us:5001");
  EXPECT_EQ(linked.album, "Harbour EP");
  // The playlist's subtitle names its curator, so it must not be passed on as the album's artist,
  // unlike the subtitle of an album page.
  EXPECT_EQ(linked.albumArtist, std::nullopt);
  EXPECT_EQ(linked.cover, kArt + "harbour/640x640sr.jpg");
  EXPECT_EQ(linked.thumbnail, kArt + "harbour/120x120sr.jpg");
  // The playlist's total of 3 says nothing about the size of the song's album, so it is not copied
  // to the track.
  EXPECT_EQ(linked.tracksCount, std::nullopt);

  const auto& tertiary = page.tracks[1];
  EXPECT_EQ(tertiary.artists, (std::vector<ArtistRef>{{"Kite District", std::nullopt}}));
  EXPECT_EQ(tertiary.albumId, "apple:us:5002");
  EXPECT_EQ(tertiary.album, "Orbit");
  // Without artwork of its own the song falls back to the playlist's picture, while the album name
  // and id are still its own.
  EXPECT_EQ(tertiary.cover, kArt + "drive/640x640bb.jpg");  // the playlist's cover
  EXPECT_EQ(tertiary.thumbnail, kArt + "drive/120x120bb.jpg");
}

TEST(ApplePages, SchemaAloneListsAnAlbum) {
  // Builds a page with schema data and no serialized server data, to show that the schema can
  // supply an album's songs by itself. The two songs differ in the storefront of their links: gb
  // like the album, and us.
  Json album = {{"@type", "MusicAlbum"},
                {"name", "Only Schema"},
                {"url", "https://music.apple.com/gb/album/only-schema/77"},
                {"datePublished", "1999-05"},
                {"byArtist", {{"name", "Old Band"}}},
                {"image", "https://img.example/{w}x{h}{c}.{f}"},
                {"tracks",
                 {{{"name", "One"},
                   {"url", "https://music.apple.com/gb/album/only-schema/77?i=78"},
                   {"duration", "PT2M"}},
                  {{"name", "Elsewhere"},
                   {"url", "https://music.apple.com/us/album/only-schema/77?i=79"},
                   {"duration", "PT2M"}}}}};
  // The album sits inside "@graph", so it is found only if nested schema objects are searched as
  // well.
  std::string html = "<script type=\"application/ld+json\">" +
                     Json{{"@graph", Json::array({album})}}.dump() + "</script>";
  auto page = parseApplePage(AppleLink{"album", "gb", "77"}, html);
  EXPECT_EQ(page.subtitle, "Old Band");
  EXPECT_EQ(page.year, 1999);
  // The us song is dropped before counting, so the total is 1 and not 2. A disabled song is
  // treated differently: it stays in the total.
  EXPECT_EQ(page.total, 1);
  ASSERT_EQ(page.tracks.size(), 1u);  // the other storefront's song is not this album's
  // The id joins the storefront with the "i" value of the song's link; 77 in the path is the
  // album.
  EXPECT_EQ(page.tracks[0].id, "apple:gb:78");
  EXPECT_EQ(page.tracks[0].title, "One");
  // PT2M is 2 x 60 x 1000 ms.
  EXPECT_EQ(page.tracks[0].durationMs, 120000);
  // The song has no date, so it takes the album's. A month is enough: the text is kept as
  // "1999-05" and the year is read from its start.
  EXPECT_EQ(page.tracks[0].date, "1999-05");
  EXPECT_EQ(page.tracks[0].year, 1999);
  EXPECT_EQ(page.tracks[0].thumbnail, "https://img.example/120x120bb.jpg");
}

TEST(ApplePages, FailureMessages) {
  // Gives the error text, or an empty string when parsing succeeds, so an unexpected success shows
  // up as a text mismatch.
  auto message = [](const AppleLink& link, const std::string& html) {
    try {
      parseApplePage(link, html);
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  // The kind is refused whatever the HTML holds; even an empty page gives this message and not the
  // one about missing data.
  EXPECT_EQ(
      message({"artist", "us", "5"}, ""),
      "Apple Music artist links aren\u2019t supported yet. Paste an album, playlist or song.");
  EXPECT_EQ(message({"song", "us", "5"}, "<html></html>"),
            "Apple Music\u2019s page for this song doesn\u2019t show enough to download it.");
  EXPECT_EQ(message({"album", "us", "5"}, "<html></html>"),
            "Apple Music\u2019s public page didn\u2019t include this album or playlist.");
  // A title alone is not enough: the songs must be there.
  EXPECT_EQ(message({"album", "us", "2001"},
                    "<script type=\"application/ld+json\">{\"@type\":\"MusicAlbum\",\"name\":\"A\","
                    "\"url\":\"https://music.apple.com/us/album/a/2001\"}</script>"),
            "Apple Music\u2019s public page doesn\u2019t show this list\u2019s songs.");
  // The data of another storefront's page does not count.
  EXPECT_EQ(message({"album", "gb", "2001"}, fixtureText("apple/album_disabled_song.html")),
            "Apple Music\u2019s public page didn\u2019t include this album or playlist.");
}

// Gives each test a fresh loop and server with music.apple.com mapped to that server.
// Endpoints::global() outlives the test, so TearDown has to clear it; otherwise later tests would
// be sent to the address of a server that no longer exists. Neither caches nor clock is passed to
// the calls below, so what they do comes from being alive while the test runs.
class AppleMusicTest : public ::testing::Test {
 protected:
  void SetUp() override { Endpoints::global().set({{"music.apple.com", server.baseUrl()}}); }
  void TearDown() override { Endpoints::global().clear(); }
  void serve(const std::string& path, const std::string& file) {
    server.on("GET", path, FixtureResponse::text(fixtureText("apple/" + file)));
  }
  // Runs the open to its end and returns the error text. An empty string means that the page
  // opened, which is why callers can test for failure with empty().
  std::string openError(AppleLink link) {
    try {
      loop.run(openApplePage(std::move(link)));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  AppLoop loop;
  CatalogueCaches caches;
  testing::ScopedFakeClock clock;
  testing::FixtureServer server;
};

// The "i" value turns the album link into a link to song 1001, so the request goes to
// /us/song/1001. The album's path is not registered, and the single request shows that it was not
// tried either.
TEST_F(AppleMusicTest, AlbumLinkWithASongOpensTheSongPage) {
  serve("/us/song/1001", "song.html");
  auto link = parseAppleLink("https://music.apple.com/us/album/night-market/2001?i=1001");
  ASSERT_TRUE(link);
  auto page = loop.run(openApplePage(*link));
  EXPECT_EQ(page.key, "apple:track:us:1001");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("accept"), "text/html,application/xhtml+xml");
  EXPECT_EQ(requests[0].header("accept-language"), "en-US,en;q=0.9");
}

// 404 and 410 both mean that the item is gone and share one message, while 503 is reported by its
// number with advice to retry.
TEST_F(AppleMusicTest, StatusMessages) {
  server.on("GET", "/us/album/404", status(404, "gone"));
  server.on("GET", "/us/album/410", status(410, "gone"));
  server.on("GET", "/us/album/503", status(503, "busy"));
  server.on("GET", "/us/artist/5", FixtureResponse::text("<html>an artist</html>"));
  server.on("GET", "/us/artist/6", status(404, ""));
  const std::string missing =
      "This isn\u2019t on Apple Music in that country, or the link is private.";
  EXPECT_EQ(openError({"album", "us", "404"}), missing);
  EXPECT_EQ(openError({"album", "us", "410"}), missing);
  EXPECT_EQ(openError({"album", "us", "503"}), "Apple Music answered 503. Try again shortly.");
  EXPECT_EQ(
      openError({"artist", "us", "5"}),
      "Apple Music artist links aren\u2019t supported yet. Paste an album, playlist or song.");
  // Artist 5 answered normally and got the message about unsupported links; artist 6 answered 404
  // and gets the message for a missing item. The status is therefore judged before the kind of
  // link.
  EXPECT_EQ(openError({"artist", "us", "6"}), missing);
}

TEST_F(AppleMusicTest, ConcurrentOpensShareOneRequestAndFailuresAreForgotten) {
  // The first request gets the 404 and the second gets the album. If the failure were remembered,
  // the opens inside both() would throw it again instead of reaching the album.
  server.onSequence(
      "GET", "/us/album/2001",
      {status(404, ""), FixtureResponse::text(fixtureText("apple/album_disabled_song.html"))});
  const AppleLink link{"album", "us", "2001"};
  EXPECT_FALSE(openError(link).empty());
  // The coroutine reads link through the lambda's capture, so the lambda object must outlive the
  // task. It does here, because loop.run finishes before both goes out of scope.
  auto both = [&]() -> Task<std::size_t> {
    // Both opens are started before either is awaited. Waiting for the first one before starting
    // the second would test the remembered page, not the sharing of a request under way.
    auto first = spawn(openApplePage(link));
    auto second = spawn(openApplePage(link));
    auto a = co_await first.wait();
    auto b = co_await second.wait();
    co_return a.tracks.size() + b.tracks.size();
  };
  // Each of the two results holds the album's two playable tracks, so 2 + 2.
  EXPECT_EQ(loop.run(both()), 4u);
  loop.run(openApplePage(link));
  // One request for the 404 and one shared by both(); the open after it is answered without
  // another.
  EXPECT_EQ(server.count("GET", "/us/album/2001"), 2u);
}

// The track's albumId decides which page is fetched, and the track's own id picks the song on it.
// Fields that already hold a value are kept, and an empty album name is such a value.
TEST_F(AppleMusicTest, CompletionFillsOnlyMissingFieldsFromTheAlbumPage) {
  serve("/us/album/2001", "album_disabled_song.html");
  Track track;
  track.id = "apple:us:1003";
  track.title = "Last Tram";
  track.albumId = "apple:us:2001";
  track.album = "";  // empty text counts as a value
  track.cover = "https://mine.example/cover.jpg";
  auto completed = loop.run(completeAppleTrack(track));
  EXPECT_EQ(completed.album, "");
  EXPECT_EQ(completed.cover, "https://mine.example/cover.jpg");
  // The number is the song's place on the album, so it stays 3 although the disabled song before
  // it is missing from page.tracks.
  EXPECT_EQ(completed.trackNumber, 3);
  EXPECT_EQ(completed.tracksCount, 3);
  EXPECT_EQ(completed.albumArtist, "Mira Vale");
  EXPECT_EQ(completed.thumbnail, kArt + "market/120x120bb.jpg");
  EXPECT_EQ(completed.year, 2021);

  // Copied from the original track and not from completed, so its number and count are still empty
  // and it needs the album page as well.
  Track other = track;
  other.id = "apple:us:1001";
  loop.run(completeAppleTrack(other));
  EXPECT_EQ(server.count("GET", "/us/album/2001"), 1u);  // one page for the whole album
}

// Completion and preview are extras: a failed request must hand back the track unchanged, or no
// preview, and must not throw.
TEST_F(AppleMusicTest, CompletionAndPreviewNeverFail) {
  server.on("GET", "/us/album/9", status(500, ""));
  Track track;
  track.id = "apple:us:1";
  track.title = "T";
  track.albumId = "apple:us:9";
  EXPECT_EQ(loop.run(completeAppleTrack(track)), track);

  // With the track number and the count both set, no page is requested, even though the album name
  // and cover are still empty. The count of 0 for album 10 proves this; an unchanged track alone
  // could also come from a failed request.
  Track numbered = track;
  numbered.trackNumber = 1;
  numbered.tracksCount = 9;
  numbered.albumId = "apple:us:10";
  EXPECT_EQ(loop.run(completeAppleTrack(numbered)), numbered);
  EXPECT_EQ(server.count("GET", "/us/album/10"), 0u);

  serve("/us/song/1001", "song.html");
  EXPECT_EQ(loop.run(applePreview("apple:us:1001")),
            "https://audio-ssl.itunes.apple.com/preview/1001.m4a");
  // No reply is registered for this song, so the failed fetch turns into an empty result. The id
  // in the next check lacks the "apple:" form and gives an empty result too.
  EXPECT_EQ(loop.run(applePreview("apple:us:404")), std::nullopt);
  EXPECT_EQ(loop.run(applePreview("spotify-id")), std::nullopt);
}

}  // namespace
}  // namespace sondrel::catalogue
