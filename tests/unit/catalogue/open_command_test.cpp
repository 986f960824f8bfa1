// Runs the built sondrel-cli against the fixture server, as scripts use it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tests/unit/catalogue/catalogue_fixtures.h"
#include "tests/unit/catalogue/spotify_fixture.h"

namespace sondrel::catalogue {
namespace {

using namespace testing;

// Outcome of one CLI run. The status stays -1 unless the process exited by itself, so a run ended
// by a signal can't pass for exit code 0 or 1.
struct CliResult {
  int status = -1;
  std::string out, err;
};

// The CLI sits beside the tests folder of the same build.
std::string cliPath() {
  char path[PATH_MAX] = {};
  // readlink gives the byte count and adds no terminator, so the string is built from that count.
  // A failed call returns -1, which becomes an empty path and leaves the relative
  // "bin/sondrel-cli".
  auto length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::filesystem::path binary(std::string(path, length > 0 ? std::size_t(length) : 0));
  // The first parent drops the test binary's name and the second its folder:
  // /build/tests/some_test leads to /build/bin/sondrel-cli.
  return (binary.parent_path().parent_path() / "bin" / "sondrel-cli").string();
}

// Makes one shell word of the text. Nothing is special inside single quotes except the quote
// itself, so each one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Without this, the spaces, "?" and "&" of links would reach the shell.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class OpenCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a build without the CLI reports
    // skipped tests instead of failures.
    if (!std::filesystem::exists(cliPath())) GTEST_SKIP() << "build sondrel-cli first";
    std::vector<std::string> hosts(std::begin(kSpotifyHosts), std::end(kSpotifyHosts));
    // The CLI is a separate process, so host mappings set in this process's memory would not reach
    // it. They go through the folder that open() passes as SONDREL_DATA_DIR.
    sondrel::testing::pointHostsAt(data.path(), hosts, spotify.server);
    spotify.embed("album", kAlbumId, fixtureJson("album_embed.json"));
    spotify.embed("playlist", kPlaylistId, fixtureJson("playlist_embed.json"));
    spotify.embed("artist", kArtistId, fixtureJson("artist_embed.json"));
    spotify.embed("track", kTrackId, fixtureJson("track_embed.json"));
    spotify.queryAnswer("queryAlbumTracks", fixtureJson("album_tracks.json"));
    spotify.queryAnswer("fetchPlaylistContents", fixtureJson("playlist_contents.json"));
    spotify.queryAnswer("queryArtistOverview", fixtureJson("artist_overview.json"));
    spotify.queryAnswer("searchDesktop", fixtureJson("search.json"));
  }

  // Runs "open" with the text as a single argument. popen hands back only standard output, so
  // standard error goes to a file in the test's own folder and is read from there.
  CliResult open(const std::string& text) {
    std::string errors = data / "stderr.txt";
    std::string command = "SONDREL_DATA_DIR=" + shellQuoted(data.path()) +
                          " SONDREL_DOWNLOAD_DIR=" + shellQuoted(data.path()) + " " +
                          shellQuoted(cliPath()) + " open " + shellQuoted(text) + " 2>" +
                          shellQuoted(errors);
    CliResult result;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (auto read = fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, read);
    // pclose waits for the process to end, so the error file is complete when it is read below. It
    // returns a wait status, from which the exit code has to be extracted.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = sondrel::testing::readWholeFile(errors);
    return result;
  }

  sondrel::testing::TempFolder data;
  SpotifyFixture spotify;
};

TEST_F(OpenCommandTest, PrintsThePageOfEachKind) {
  struct Case {
    std::string text, expected;
  };
  // In order: a link with a query, a Spotify URI, a link with a language prefix, a link inside
  // other text, and plain words that become a search.
  for (const auto& c : std::vector<Case>{
           {"https://open.spotify.com/album/" + kAlbumId + "?si=x", "open_album.json"},
           {"spotify:playlist:" + kPlaylistId, "open_playlist.json"},
           {"https://open.spotify.com/intl-de/artist/" + kArtistId, "open_artist.json"},
           {"listen: https://open.spotify.com/track/" + kTrackId, "open_track.json"},
           {"  Night Songs ", "open_search.json"},
       }) {
    CliResult result = open(c.text);
    EXPECT_EQ(result.status, 0) << c.text << "\n" << result.err;
    // Two-space indentation, as scripts read it.
    EXPECT_EQ(result.out, fixtureJson("expected/" + c.expected).dump(2) + "\n") << c.text;
  }
}

TEST_F(OpenCommandTest, FailuresPrintTheMessageAndExitWithOne) {
  // Takes the place of the good album answer from SetUp for this test.
  spotify.embedStatus("album", kAlbumId, 404);
  CliResult result = open("spotify:album:" + kAlbumId);
  EXPECT_EQ(result.status, 1);
  // Standard output stays empty on failure, so a script that parses it gets no partial page.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "No such album on Spotify.\n");
}

TEST_F(OpenCommandTest, OpensAppleMusicAndPodcastsAndRefusesOtherAddresses) {
  std::vector<std::string> hosts(std::begin(kSpotifyHosts), std::end(kSpotifyHosts));
  hosts.insert(hosts.end(), {"music.apple.com", "itunes.apple.com", "feeds.example.com"});
  sondrel::testing::pointHostsAt(data.path(), hosts, spotify.server);
  const std::string show = "5CfCWKI5pZ28U0uOzXkDHe";
  // The link opened below also has the slug "night-market", yet the page is served without it:
  // country and number are enough to find the album.
  spotify.server.on("GET", "/us/album/2001",
                    FixtureResponse::text(fixtures::fixtureText("apple/album_disabled_song.html")));
  // A show takes three answers: the embed page gives its name, the directory search gives
  // collection 42 and a feed address, and the feed gives the episodes. The page key then carries
  // the directory's number, not the Spotify id.
  spotify.server.on("GET", "/embed/show/" + show,
                    FixtureResponse::text(fixtures::embedPage(
                        {{"uri", "spotify:show:" + show}, {"name", "The Night Shift"}})));
  spotify.server.on("GET", "/search",
                    FixtureResponse::json(R"({"results":[{"collectionId":42,)"
                                          R"("feedUrl":"https://feeds.example.com/night.xml"}]})"));
  spotify.server.on(
      "GET", "/night.xml",
      FixtureResponse::text(fixtures::fixtureText("podcast/show_feed.xml"), "application/rss+xml"));

  CliResult apple = open("https://music.apple.com/us/album/night-market/2001");
  EXPECT_EQ(apple.status, 0) << apple.err;
  EXPECT_EQ(Json::parse(apple.out)["key"], "apple:album:us:2001");
  CliResult podcast = open("https://open.spotify.com/show/" + show);
  EXPECT_EQ(podcast.status, 0) << podcast.err;
  EXPECT_EQ(Json::parse(podcast.out)["key"], "podcast:42");
  CliResult refused = open("https://example.com/page");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "That link isn\u2019t supported\n");
}

}  // namespace
}  // namespace sondrel::catalogue
