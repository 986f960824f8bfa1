/*
 * Checks how openLink turns pasted text into a catalogue page, comparing mostly the page key.
 * SetUp sends the Spotify, Apple and feed hosts to one fixture server, so a request's path alone
 * decides which answer it gets. The open() helper runs the lookup on the app loop and turns an
 * UnsupportedLinkError into the word "unsupported", which lets one table hold both successes and
 * refusals. Errors of another type pass through the helper, and the last test reads such a message
 * directly.
 */
#include "core/catalogue/open_link.h"

#include <gtest/gtest.h>

#include "core/catalogue/apple_music.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "tests/support/fake_clock.h"
#include "tests/unit/catalogue/catalogue_fixtures.h"
#include "tests/unit/catalogue/spotify_fixture.h"

namespace sondrel::catalogue {
namespace {
using testing::FixtureResponse;
using testing::kTrackId;

const std::string kShowId = "5CfCWKI5pZ28U0uOzXkDHe";

class OpenLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto base = spotify.server.baseUrl();
    Endpoints::global().set({{"open.spotify.com", base},
                             {"api-partner.spotify.com", base},
                             {"spotify.link", base},
                             {"music.apple.com", base},
                             {"apple.co", base},
                             {"itunes.apple.com", base},
                             {"feeds.example.com", base}});
    auto& server = spotify.server;
    spotify.embed("track", kTrackId, testing::fixtureJson("track_embed.json"));
    spotify.queryAnswer("searchDesktop", testing::fixtureJson("search.json"));
    server.on("GET", "/embed/show/" + kShowId,
              FixtureResponse::text(fixtures::embedPage(
                  {{"uri", "spotify:show:" + kShowId}, {"name", "The Night Shift"}})));
    server.on("GET", "/search",
              FixtureResponse::json(Json{{"results",
                                          {{{"collectionId", 42},
                                            {"collectionName", "The Night Shift"},
                                            {"feedUrl", "https://feeds.example.com/night.xml"}}}}}
                                        .dump()));
    server.on("GET", "/night.xml",
              FixtureResponse::text(fixtures::fixtureText("podcast/show_feed.xml"),
                                    "application/rss+xml"));
    server.on("GET", "/us/album/2001",
              FixtureResponse::text(fixtures::fixtureText("apple/album_disabled_song.html")));
    server.on("GET", "/us/song/1001",
              FixtureResponse::text(fixtures::fixtureText("apple/song.html")));
    // The short link redirects to the address with the slug, which is answered below so that the
    // redirect has somewhere to land. The album data itself comes from /us/album/2001.
    server.on("GET", "/short-apple",
              FixtureResponse::redirect("https://music.apple.com/us/album/night-market/2001"));
    server.on("GET", "/us/album/night-market/2001", FixtureResponse::text("<html></html>"));
    // This one answers with a page instead of a redirect and names no target, so the short link
    // leads nowhere and counts as unsupported.
    server.on("GET", "/short-nowhere", FixtureResponse::text("<html>no link</html>"));
  }

  // The key of the opened page, or "unsupported" for an unsupported link.
  std::string open(const std::string& text) {
    try {
      // loop.run returns the finished page or lets the lookup's exception through, which the catch
      // below depends on.
      return loop.run(openLink(text)).key;
    } catch (const UnsupportedLinkError&) {
      return "unsupported";
    }
  }

  AppLoop loop;
  sondrel::testing::ScopedFakeClock clock;
  testing::SpotifyFixture spotify;
};

TEST_F(OpenLinkTest, DispatchesEveryKindOfText) {
  // A link to a known host is still refused when it has a port, two "i" values or a path of an
  // unknown kind. A single "i" picks the song out of the album: 2001?i=1001 gives track 1001. An
  // http address is recognised in capitals too and refused, not searched, while "spotify" alone or
  // a mailto address is searched as plain words. Spaces around the text are dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"https://open.spotify.com/track/" + kTrackId + "?si=1", "track:" + kTrackId},
      {"  spotify:show:" + kShowId + " ", "podcast:42"},
      {"music.apple.com/us/album/night-market/2001", "apple:album:us:2001"},
      {"https://music.apple.com/us/album/night-market/2001?i=1001", "apple:track:us:1001"},
      {"https://apple.co/short-apple", "apple:album:us:2001"},
      {"https://music.apple.com:8443/us/album/night-market/2001", "unsupported"},
      {"https://music.apple.com/us/album/x/2001?i=1001&i=1002", "unsupported"},
      {"https://open.spotify.com/user/someone", "unsupported"},
      {"https://spotify.link/short-nowhere", "unsupported"},
      {"HTTP://example.com/anything", "unsupported"},
      {"spotify", "search:spotify"},
      {"mailto:someone@example.com", "search:mailto:someone@example.com"},
      {"  Night Songs ", "search:Night Songs"},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(open(text), key) << text;
}

TEST_F(OpenLinkTest, ResolverErrorsPassOnUnchanged) {
  try {
    // No answer is set for album 404. The call bypasses open() because the message is what counts
    // here, not the key.
    loop.run(openLink("https://music.apple.com/us/album/x/404"));
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()),
              "This isn\u2019t on Apple Music in that country, or the link is private.");
  }
}

}  // namespace
}  // namespace sondrel::catalogue
