/*
 * Checks the pages built for albums, playlists, artists and tracks, and the slices that continue
 * long lists. A page normally combines an embed page with a query, and when the query fails the
 * embed page has to do alone, with fewer fields. SetUp installs one working album and track, and
 * tests then replace single answers to reach a fallback or a long list. Several expectations hinge
 * on the difference between entries in Spotify's list and tracks that can be shown, which decides
 * totals, numbering and the next offset.
 */
#include "core/catalogue/spotify_pages.h"

#include <gtest/gtest.h>

#include "core/catalogue/source_listing.h"
#include "core/catalogue/spotify_client.h"
#include "core/runtime/app_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/unit/catalogue/spotify_fixture.h"

namespace sondrel::catalogue {
namespace {

using namespace testing;
using sondrel::testing::FixtureResponse;

template <class T>
T run(Task<T> task) {
  AppLoop loop;
  return loop.run(std::move(task));
}

// Pads to 22 characters, the length of the real ids in the fixture, with the number at the end: 7
// becomes 3Z, nineteen x and 7. Different numbers give different ids.
std::string trackId(int number) {
  std::string digits = std::to_string(number);
  return "3Z" + std::string(20 - digits.size(), 'x') + digits;
}

// An album-tracks answer for tracks [offset, offset + limit) of an album of `total`.
FixtureResponse albumSlice(int total, const Json& variables) {
  int offset = variables["offset"], limit = variables["limit"];
  Json items = Json::array();
  // Track numbers start at 1 and offsets at 0. For a total of 250, offset 200 and limit 100 this
  // runs from 201 to 250 and yields 50 entries; an offset at or past the total yields none, while
  // totalCount still reports 250.
  for (int number = offset + 1; number <= std::min(total, offset + limit); ++number) {
    items.push_back({{"track",
                      {{"uri", "spotify:track:" + trackId(number)},
                       {"name", "Track " + std::to_string(number)},
                       {"trackNumber", number},
                       {"discNumber", 1}}}});
  }
  Json answer = {
      {"data", {{"albumUnion", {{"tracksV2", {{"totalCount", total}, {"items", items}}}}}}}};
  return FixtureResponse::json(answer.dump());
}

// The album fixture with `count` generic embed entries.
Json albumEmbedWith(int count) {
  Json document = fixtureJson("album_embed.json");
  Json& list = document["props"]["pageProps"]["state"]["data"]["entity"]["trackList"];
  // The entries have neither artists nor a duration, so such details on a page cannot have come
  // from this list.
  list = Json::array();
  for (int number = 1; number <= count; ++number) {
    list.push_back({{"uri", "spotify:track:" + trackId(number)}, {"title", "T"}});
  }
  return document;
}

class SpotifyPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spotify.embed("album", kAlbumId, fixtureJson("album_embed.json"));
    spotify.embed("track", kTrackId, fixtureJson("track_embed.json"));
    spotify.queryAnswer("queryAlbumTracks", fixtureJson("album_tracks.json"));
  }
  // A 500 is a failure other than "not_found", which is what allows a page to fall back to its
  // embed data.
  void failQuery(const std::string& operation) {
    spotify.query(operation, [](const Json&) { return FixtureResponse::json("{}", 500); });
  }

  sondrel::testing::ScopedFakeClock clock;
  SpotifyFixture spotify;
};

TEST_F(SpotifyPagesTest, AlbumLaysItsContextOverTheQueryTracks) {
  CataloguePage page = run(openAlbum(kAlbumId));
  EXPECT_EQ(page.key, "album:" + kAlbumId);
  EXPECT_EQ(page.title, "Night Songs");
  EXPECT_EQ(page.subtitle, "Ada Lane, Bo Reed");
  EXPECT_EQ(page.image, "https://i.scdn.co/image/ab67616d0000b273a1");
  EXPECT_EQ(page.color, "rgb(40, 60, 80)");
  EXPECT_EQ(page.year, 2019);
  // Counts the list's entries, including the one that yields no track, so the total can exceed the
  // number of tracks shown.
  EXPECT_EQ(page.total, 3);
  EXPECT_EQ(page.nextOffset, std::nullopt);
  // The nameless third entry yields no track.
  ASSERT_EQ(page.tracks.size(), 2u);
  Json first = page.tracks[0];
  // Compares a whole track, so an extra or missing field fails too. The album artist holds both of
  // the album's artists, where a track opened by itself names the first alone.
  EXPECT_EQ(first, Json::parse(R"({
    "id": "1AAAAAAAAAAAAAAAAAAAA1", "title": "First Light",
    "artists": [{"name": "Ada Lane", "id": "0TnOYISbd1XYRBk9myaseg"},
                {"name": "Bo Reed", "id": "1TnOYISbd1XYRBk9myaseg"}],
    "album": "Night Songs", "albumId": "2noRn2Aes5aoNVsU6iWThc", "albumArtist": "Ada Lane, Bo Reed",
    "durationMs": 201000, "cover": "https://i.scdn.co/image/ab67616d0000b273a1",
    "thumbnail": "https://i.scdn.co/image/ab67616d00001e02a1",
    "trackNumber": 1, "discNumber": 1, "tracksCount": 3, "explicit": false,
    "date": "2019-03-08", "year": 2019, "playcount": 123456})"));
  EXPECT_EQ(page.tracks[1].discNumber, 2);
  EXPECT_EQ(page.tracks[1].explicit_, true);
  EXPECT_EQ(page.tracks[1].playcount, 98);
}

TEST_F(SpotifyPagesTest, LongAlbumsOpenWithTheirFirstHundred) {
  struct Case {
    int total;
    int embedEntries;
    std::size_t tracks;
    std::optional<std::int64_t> nextOffset;
  };
  // With 250 tracks the page holds 100 and continues at offset 100. With exactly 100 there is
  // nothing to continue, even though the embed page lists 120 entries: the query's total decides.
  for (const Case& c : {Case{250, 100, 100, 100}, Case{100, 120, 100, std::nullopt}}) {
    // The handler stays registered after this round of the loop, so it takes the number by value.
    int total = c.total;
    spotify.query("queryAlbumTracks", [total](const Json& v) { return albumSlice(total, v); });
    spotify.embed("album", kAlbumId, albumEmbedWith(c.embedEntries));
    CataloguePage page = run(openAlbum(kAlbumId));
    EXPECT_EQ(page.tracks.size(), c.tracks) << c.total;
    EXPECT_EQ(page.total, c.total);
    EXPECT_EQ(page.nextOffset, c.nextOffset) << c.total;
    // Says how long the album is, not how many tracks were loaded: 250 while the page holds 100.
    EXPECT_EQ(page.tracks.back().tracksCount, c.total);
  }
  // The loop's last round left an album of 100 tracks in place, so the long one has to be
  // registered again.
  spotify.query("queryAlbumTracks", [](const Json& v) { return albumSlice(250, v); });
  // Offset 200 gives tracks 201 to 250. That reaches the total, so there is no next offset.
  auto last = run(albumTracks(kAlbumId, 200));
  EXPECT_EQ(last.items.size(), 50u);
  EXPECT_EQ(last.items.front().title, "Track 201");
  EXPECT_EQ(last.next, std::nullopt);
  EXPECT_EQ(last.total, 250);
}

TEST_F(SpotifyPagesTest, AListedSourceIsTheWholeListInItsContext) {
  spotify.query("queryAlbumTracks", [](const Json& v) { return albumSlice(250, v); });
  spotify.embed("album", kAlbumId, albumEmbedWith(100));
  // Gathers the slices until the total is reached, where opening the album would stop after the
  // first hundred.
  SourceListing listing = run(listSource("album:" + kAlbumId));
  ASSERT_EQ(listing.tracks.size(), 250u);
  EXPECT_FALSE(listing.placement);
  // Looks at the first track, the first one beyond the opening page and the last. The query's
  // answers contain no album name, so the later tracks must have been given it from the embed page
  // as well.
  for (std::size_t i : {std::size_t{0}, std::size_t{100}, std::size_t{249}}) {
    const Track& track = listing.tracks[i];
    EXPECT_EQ(track.title, "Track " + std::to_string(i + 1));
    EXPECT_EQ(track.albumId, kAlbumId) << i;
    EXPECT_EQ(track.album, listing.title) << i;
    EXPECT_EQ(track.tracksCount, 250) << i;
  }
  // A single track, a search and a key without a known form are not lists. isListedSource and
  // listSource have to agree on that, so a caller can ask the first to avoid the exception from
  // the second.
  for (const char* key : {"track:x", "search:words", "apple:track:us:1", "nothing"}) {
    EXPECT_FALSE(isListedSource(key)) << key;
    EXPECT_THROW(run(listSource(key)), std::invalid_argument) << key;
  }
  EXPECT_TRUE(isListedSource("apple:playlist:us:pl.abc"));
}

TEST_F(SpotifyPagesTest, AlbumFallsBackToItsEmbedPage) {
  failQuery("queryAlbumTracks");
  CataloguePage page = run(openAlbum(kAlbumId));
  ASSERT_EQ(page.tracks.size(), 2u);
  // Without the query the total is the number of usable tracks, so the episode is not counted
  // here.
  EXPECT_EQ(page.total, 2);
  EXPECT_EQ(page.nextOffset, std::nullopt);
  // Numbered by list position (the episode in between still counts).
  EXPECT_EQ(page.tracks[0].trackNumber, 1);
  EXPECT_EQ(page.tracks[1].trackNumber, 3);
  for (const auto& track : page.tracks) {
    // The embed list does not tell disc numbers or the album's full length, so both stay unset
    // instead of being guessed from the list.
    EXPECT_EQ(track.discNumber, std::nullopt);
    EXPECT_EQ(track.tracksCount, std::nullopt);
    EXPECT_EQ(track.album, "Night Songs");
    EXPECT_EQ(track.albumId, kAlbumId);
  }
  // The embed page gives artists as text, so the names arrive without ids.
  EXPECT_EQ(page.tracks[1].artists, (std::vector<ArtistRef>{{"Ada Lane", std::nullopt}}));
  EXPECT_EQ(page.tracks[1].durationMs, std::nullopt);
  EXPECT_EQ(page.tracks[1].explicit_, true);

  spotify.embed("album", kAlbumId, albumEmbedWith(100));
  page = run(openAlbum(kAlbumId));
  EXPECT_EQ(page.tracks.back().trackNumber, 100);
  // A list of 100 entries is taken as cut off, so the page offers to continue at 100. The short
  // list above it was taken as complete.
  EXPECT_EQ(page.nextOffset, 100);
}

TEST_F(SpotifyPagesTest, AlbumWithoutReleaseDateTakesItsFirstTracksDate) {
  Json document = fixtureJson("album_embed.json");
  document["props"]["pageProps"]["state"]["data"]["entity"].erase("releaseDate");
  Json track = fixtureJson("track_embed.json");
  // Differs from the 2019 date in the album's own data, so 2018 on the page can only have come
  // from the first track's page. The tracks take over the same date.
  track["props"]["pageProps"]["state"]["data"]["entity"]["releaseDate"]["isoString"] = "2018-11-02";
  spotify.embed("album", kAlbumId, document);
  spotify.embed("track", kTrackId, track);
  CataloguePage page = run(openAlbum(kAlbumId));
  EXPECT_EQ(page.year, 2018);
  EXPECT_EQ(page.tracks[0].date, "2018-11-02");
}

TEST_F(SpotifyPagesTest, PlaylistFromQueryAndFromEmbedPage) {
  spotify.embed("playlist", kPlaylistId, fixtureJson("playlist_embed.json"));
  spotify.queryAnswer("fetchPlaylistContents", fixtureJson("playlist_contents.json"));
  CataloguePage page = run(openPlaylist(kPlaylistId));
  EXPECT_EQ(page.title, "Late Drive");
  EXPECT_EQ(page.image, "https://mosaic.scdn.co/640/cover");
  EXPECT_EQ(page.color, "rgb(1, 2, 3)");
  EXPECT_EQ(page.total, 3);  // the episode still counts
  ASSERT_EQ(page.tracks.size(), 2u);
  Track first = page.tracks[0];
  // Playlist tracks keep their own album, cover and date, unlike those of an album page, which
  // share the album's.
  EXPECT_EQ(first.album, "Highways");
  EXPECT_EQ(first.albumId, "4DDDDDDDDDDDDDDDDDDDD1");
  EXPECT_EQ(first.albumArtist, "Cy North");
  EXPECT_EQ(first.cover, "https://i.scdn.co/image/ab67616d0000b273b1");
  EXPECT_EQ(first.thumbnail, "https://i.scdn.co/image/ab67616d00001e02b1");
  EXPECT_EQ(first.date, "2021-06-18");
  EXPECT_EQ(first.year, 2021);
  // The track's place on its album, not in the playlist, where it comes first.
  EXPECT_EQ(first.trackNumber, 4);
  EXPECT_EQ(first.playcount, 7);
  EXPECT_EQ(page.tracks[1].artists, (std::vector<ArtistRef>{{"Di West", std::nullopt}}));

  failQuery("fetchPlaylistContents");
  page = run(openPlaylist(kPlaylistId));
  ASSERT_EQ(page.tracks.size(), 1u);
  EXPECT_EQ(page.total, 1);
  // A position in a playlist says nothing about the album, so the number stays unset here, whereas
  // the album fallback numbers tracks by position.
  EXPECT_EQ(page.tracks[0].trackNumber, std::nullopt);
  EXPECT_EQ(page.tracks[0].artists,
            (std::vector<ArtistRef>{{"Cy North", std::nullopt}, {"Di West", std::nullopt}}));
}

TEST_F(SpotifyPagesTest, ArtistFromOverview) {
  spotify.queryAnswer("queryArtistOverview", fixtureJson("artist_overview.json"));
  CataloguePage page = run(openArtist(kArtistId));
  EXPECT_EQ(page.kind, "artist");
  EXPECT_EQ(page.title, "Ada Lane");
  EXPECT_EQ(page.verified, true);
  // The wide header picture and the round portrait are separate fields, and the embed fallback
  // fills just the first.
  EXPECT_EQ(page.image, "https://i.scdn.co/image/header-big");
  EXPECT_EQ(page.avatar, "https://i.scdn.co/image/ab6761610000e5ebc1");
  EXPECT_EQ(page.color, "#A03020");
  EXPECT_EQ(page.monthlyListeners, 1234567);
  ASSERT_TRUE(page.topTracks);
  ASSERT_EQ(page.topTracks->size(), 2u);
  EXPECT_EQ(page.topTracks->at(0).album, "Night Songs");
  EXPECT_EQ(page.topTracks->at(0).thumbnail, "https://i.scdn.co/image/ab67616d00001e02a1");
  EXPECT_EQ(page.topTracks->at(0).playcount, 5000000);
  EXPECT_EQ(page.topTracks->at(1).id, "6FFFFFFFFFFFFFFFFFFFF1");

  auto variables =
      Json::parse(decodeQuery(spotify.queries("queryArtistOverview")[0].query)["variables"]);
  // Compared as text, so the order of the variables counts.
  EXPECT_EQ(
      variables.dump(),
      R"({"uri":"spotify:artist:0TnOYISbd1XYRBk9myaseg","locale":"","includePrerelease":true})");
}

TEST_F(SpotifyPagesTest, ArtistFallsBackToEmbedPageUnlessNotFound) {
  spotify.embed("artist", kArtistId, fixtureJson("artist_embed.json"));
  failQuery("queryArtistOverview");
  CataloguePage page = run(openArtist(kArtistId));
  EXPECT_EQ(page.title, "Ada Lane");
  EXPECT_EQ(page.color, "rgb(9, 8, 7)");
  // Unset means unknown, which is not the same as false: the embed page does not say whether the
  // artist is verified.
  EXPECT_EQ(page.verified, std::nullopt);
  EXPECT_EQ(page.avatar, std::nullopt);
  ASSERT_TRUE(page.topTracks);
  EXPECT_EQ(page.topTracks->size(), 1u);
  EXPECT_EQ(spotify.embedRequests("artist", kArtistId), 1u);

  // The token probe is gone, so the overview query itself ends "not_found".
  spotify.forgetCaches();
  spotify.server.clearRequests();
  // This works only because the caches were emptied above. With a token still held the probe would
  // not be asked, and the query would fail with its 500 and fall back again. The artist's embed
  // page is still served, so a wrong fallback would succeed and reach the "opened" failure.
  spotify.embedStatus("track", kTokenProbeTrack, 404);
  try {
    run(openArtist(kArtistId));
    ADD_FAILURE() << "opened";
  } catch (const SpotifyError& error) {
    EXPECT_EQ(error.code, "not_found");
  }
  EXPECT_EQ(spotify.embedRequests("artist", kArtistId), 0u);
}

// Built from the track's embed page, which names no album, so album, track number and track count
// are missing. Unset fields are left out of the JSON, and the comparison would notice one that
// appeared.
TEST_F(SpotifyPagesTest, TrackPage) {
  CataloguePage page = run(openTrack(kTrackId));
  EXPECT_EQ(Json(page), Json::parse(R"({
    "kind": "track", "key": "track:1AAAAAAAAAAAAAAAAAAAA1", "id": "1AAAAAAAAAAAAAAAAAAAA1",
    "title": "First Light", "subtitle": "Ada Lane, Bo Reed",
    "image": "https://i.scdn.co/image/ab67616d0000b273a1", "year": 2019, "total": 1,
    "tracks": [{"id": "1AAAAAAAAAAAAAAAAAAAA1", "title": "First Light",
      "artists": [{"name": "Ada Lane", "id": "0TnOYISbd1XYRBk9myaseg"},
                  {"name": "Bo Reed", "id": "1TnOYISbd1XYRBk9myaseg"}],
      "albumArtist": "Ada Lane", "durationMs": 201000,
      "cover": "https://i.scdn.co/image/ab67616d0000b273a1",
      "thumbnail": "https://i.scdn.co/image/ab67616d00001e02a1",
      "explicit": false, "date": "2019-03-08", "year": 2019}]})"));
}

TEST_F(SpotifyPagesTest, ArtistReleasesSlice) {
  spotify.query("queryArtistDiscographyAll", [](const Json& variables) {
    EXPECT_EQ(variables.dump(),
              R"({"uri":"spotify:artist:0TnOYISbd1XYRBk9myaseg","offset":30,"limit":30,)"
              R"("order":"DATE_DESC"})");
    // The second entry has no release in it, so two entries yield one item. The next offset is
    // still 30 + 2 = 32, because it counts entries; going by items would give 31 and read the
    // empty entry again.
    return FixtureResponse::json(R"({"data":{"artistUnion":{"discography":{"all":{
      "totalCount": 75, "items": [
        {"releases": {"items": [{"uri": "spotify:album:2noRn2Aes5aoNVsU6iWThc", "name": "Night Songs",
          "type": "ALBUM", "date": {"year": 2019}, "tracks": {"totalCount": 12},
          "coverArt": {"sources": [{"url": "https://i/small", "width": 64}, {"url": "https://i/big", "width": 640}]}}]}},
        {"releases": {"items": []}}]}}}}})");
  });
  auto slice = run(artistReleases(kArtistId, 30));
  // The cover is the 640 wide source, not the one listed first.
  EXPECT_EQ(Json(slice).dump(),
            R"({"items":[{"id":"2noRn2Aes5aoNVsU6iWThc","name":"Night Songs","type":"ALBUM",)"
            R"("cover":"https://i/big","year":2019,"totalTracks":12}],"next":32,"total":75})");
}

}  // namespace
}  // namespace sondrel::catalogue
