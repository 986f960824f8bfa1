/*
 * Checks how a sparse track is filled in from its own page, its album and, where the album is
 * unknown, a search, and how search results become a page. Tests build a track with few fields,
 * choose which sources answer, run the completion and compare both the fields and the number of
 * requests. Album lookups are shared through the fixture's caches, successes and failures alike,
 * so request counts span the separate runs within a test.
 */
#include "core/catalogue/spotify_completion.h"

#include <gtest/gtest.h>

#include "core/catalogue/spotify_search.h"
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

// Sets the three fields a completion starts from and leaves the rest unset, so a value found later
// was either added by the test or filled in by the code under test. The artist has a name but no
// id.
Track bare(const std::string& id, const std::string& title) {
  Track track;
  track.id = id;
  track.title = title;
  track.artists = {{"Ada Lane", std::nullopt}};
  return track;
}

class CompletionTest : public ::testing::Test {
 protected:
  sondrel::testing::ScopedFakeClock clock;
  SpotifyFixture spotify;
};

// Cover, disc number and album artist are still missing here, yet nothing is fetched: those gaps
// alone are not worth a request. The empty request list also shows that no token was asked for.
TEST_F(CompletionTest, CompleteTrackMakesNoRequest) {
  Track track = bare(kTrackId, "First Light");
  track.year = 2019;
  track.date = "2019-03-08";
  track.albumId = kAlbumId;
  track.trackNumber = 1;
  track.album = "Night Songs";
  track.tracksCount = 3;
  EXPECT_EQ(run(completeSpotifyTrack(track)), track);
  EXPECT_TRUE(spotify.server.requests().empty());
}

TEST_F(CompletionTest, FillsFromDetailsAndOneSharedAlbumLookup) {
  spotify.embed("album", kAlbumId, fixtureJson("album_embed.json"));
  spotify.queryAnswer("queryAlbumTracks", fixtureJson("album_tracks.json"));
  Json details = fixtureJson("track_embed.json");
  spotify.embed("track", kTrackId, details);
  // Both tracks get the same details, so the differences checked below, such as the disc number,
  // have to come from the album's track list.
  spotify.embed("track", "1AAAAAAAAAAAAAAAAAAAA2", details);

  Track first = bare(kTrackId, "First Light");
  first.albumId = kAlbumId;
  first.album = "";  // empty text counts as none
  Track second = bare("1AAAAAAAAAAAAAAAAAAAA2", "Middle Hours");
  second.albumId = kAlbumId;
  second.cover = "https://own/cover";
  // A track number of 0 counts as missing, like the empty album name above, and is replaced by 1.
  // The cover set before it is a real value and must survive.
  second.trackNumber = 0;

  Track done = run(completeSpotifyTrack(first));
  EXPECT_EQ(done.album, "Night Songs");
  EXPECT_EQ(done.albumArtist, "Ada Lane, Bo Reed");
  EXPECT_EQ(done.trackNumber, 1);
  EXPECT_EQ(done.discNumber, 1);
  EXPECT_EQ(done.tracksCount, 3);
  EXPECT_EQ(done.date, "2019-03-08");
  EXPECT_EQ(done.year, 2019);
  EXPECT_EQ(done.cover, "https://i.scdn.co/image/ab67616d0000b273a1");

  // Runs on a new loop, but the album is still cached, so the counts below stay at one page and
  // one query for both tracks.
  Track other = run(completeSpotifyTrack(second));
  EXPECT_EQ(other.trackNumber, 1);
  EXPECT_EQ(other.discNumber, 2);
  EXPECT_EQ(other.cover, "https://own/cover");
  EXPECT_EQ(spotify.embedRequests("album", kAlbumId), 1u);
  EXPECT_EQ(spotify.queries("queryAlbumTracks").size(), 1u);
}

TEST_F(CompletionTest, FailedAlbumLookupIsRememberedAndCompletionStillAnswers) {
  spotify.embedStatus("album", kAlbumId, 404);
  spotify.embed("track", kTrackId, fixtureJson("track_embed.json"));
  Track track = bare(kTrackId, "First Light");
  track.albumId = kAlbumId;
  // The second round has to produce the same track without asking for the album again, so the
  // failure itself must be kept.
  for (int round = 0; round < 2; ++round) {
    Track done = run(completeSpotifyTrack(track));
    EXPECT_EQ(done.year, 2019);  // from the track's own details
    EXPECT_EQ(done.album, std::nullopt);
  }
  EXPECT_EQ(spotify.embedRequests("album", kAlbumId), 1u);
  // Shares the remembered failure with the completion. An album that cannot be read is left out of
  // the result and raises no error.
  EXPECT_EQ(run(albumNames({kAlbumId})).size(), 0u);
  EXPECT_EQ(spotify.embedRequests("album", kAlbumId), 1u);
}

TEST_F(CompletionTest, FindsAMissingAlbumThroughSearch) {
  spotify.embed("album", kAlbumId, fixtureJson("album_embed.json"));
  spotify.queryAnswer("queryAlbumTracks", fixtureJson("album_tracks.json"));
  spotify.queryAnswer("searchDesktop", fixtureJson("search.json"));
  // Has no album id, so the search is the way to the album. The search term is the title followed
  // by the artist, and the limit is 10, where the search page asks for 50.
  Track track = bare(kTrackId, "First Light");
  track.year = 2019;
  Track done = run(completeSpotifyTrack(track));
  EXPECT_EQ(done.albumId, kAlbumId);
  EXPECT_EQ(done.album, "Night Songs");
  auto variables = Json::parse(decodeQuery(spotify.queries("searchDesktop")[0].query)["variables"]);
  EXPECT_EQ(variables["searchTerm"], "First Light Ada Lane");
  EXPECT_EQ(variables["limit"], 10);
}

TEST_F(CompletionTest, AlbumNamesOfReadableAlbums) {
  spotify.embed("album", kAlbumId, fixtureJson("album_embed.json"));
  spotify.queryAnswer("queryAlbumTracks", fixtureJson("album_tracks.json"));
  // The first id is given twice and must cost one page request. The second has no route on the
  // server, so it drops out of the names without spoiling the other.
  auto names = run(albumNames({kAlbumId, "9ZZZZZZZZZZZZZZZZZZZZ9", kAlbumId}));
  EXPECT_EQ(names, (std::map<std::string, std::string>{{kAlbumId, "Night Songs"}}));
  EXPECT_EQ(spotify.embedRequests("album", kAlbumId), 1u);
}

TEST_F(CompletionTest, SearchPage) {
  spotify.queryAnswer("searchDesktop", fixtureJson("search.json"));
  CataloguePage page = run(searchCatalogue("Night Songs"));
  EXPECT_EQ(page.key, "search:Night Songs");
  EXPECT_EQ(page.query, "Night Songs");
  ASSERT_EQ(page.tracks.size(), 2u);
  EXPECT_EQ(page.tracks[0].thumbnail, "https://i.scdn.co/image/ab67616d00001e02a1");
  EXPECT_EQ(page.tracks[0].explicit_, true);
  EXPECT_EQ(page.tracks[1].title, "Unknown title");
  EXPECT_EQ(page.tracks[1].albumId, "8HHHHHHHHHHHHHHHHHHHH1");
  // Compares the written JSON, so key order counts, and an artist without an image has no image
  // key instead of a null.
  EXPECT_EQ(
      Json(*page.artists).dump(),
      R"([{"id":"0TnOYISbd1XYRBk9myaseg","name":"Ada Lane","image":"https://i.scdn.co/image/avatar-640"},)"
      R"({"id":"9IIIIIIIIIIIIIIIIIIII1","name":"Unknown artist"}])");
  ASSERT_EQ(page.albums->size(), 3u);
  // Artists and year are joined by a dot when both are known. With one of them missing the other
  // stands alone without the separator, as in the next two albums.
  EXPECT_EQ(page.albums->at(0).subtitle, "Ada Lane, Bo Reed · 2019");
  EXPECT_EQ(page.albums->at(1).subtitle, "Cy North");
  EXPECT_EQ(page.albums->at(2).subtitle, "2001");
  EXPECT_EQ(page.albums->at(2).name, "Untitled");

  // The variables are compared as text before parsing, so adding, dropping or reordering one in
  // the client shows up here.
  EXPECT_EQ(
      decodeQuery(spotify.queries("searchDesktop")[0].query)["variables"],
      R"({"searchTerm":"Night Songs","offset":0,"limit":50,"numberOfTopResults":5,)"
      R"("includeAudiobooks":false,"includePreReleases":false,"includeAlbumPreReleases":false,)"
      R"("includeAuthors":false,"includeEpisodeContentRatingsV2":false})");
}

}  // namespace
}  // namespace sondrel::catalogue
