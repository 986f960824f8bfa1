/*
 * Checks which texts count as Spotify or Apple Music links and how short links are resolved. The
 * parsing tests are tables over functions that need no network. ShortLinkResolution maps all four
 * hosts to one local server, so a redirect from a short link to the real host comes back to the
 * same server, and replies are told apart by path alone. Spotify resolution may search the page it
 * lands on, while Apple resolution goes by the final address.
 */
#include <gtest/gtest.h>

#include "core/catalogue/apple_links.h"
#include "core/catalogue/spotify_links.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "tests/support/fixture_server.h"

namespace sondrel::catalogue {
namespace {

// A valid id has 22 letters and digits; the row using substr(1) leaves 21 and must be refused.
const std::string kId = "4uLU6hMCjMI75M1A2tKUQC";

// A link may stand anywhere in the text. Scheme, host and kind ignore case and the kind is
// returned in lower case, while the id keeps its case. A language prefix such as intl-de and an
// "embed" part are skipped, and kinds such as user or podcast give no link.
TEST(SpotifyLinks, RecognisesUrisAndWebLinks) {
  struct Case {
    std::string text;
    std::optional<SpotifyLink> link;
  };
  // The last two rows show where the length limit applies: 4100 leading spaces do no harm because
  // they are trimmed first, but a link behind 4096 other characters is not found.
  const std::vector<Case> cases = {
      {"spotify:track:" + kId, SpotifyLink{"track", kId}},
      {"SPOTIFY:ALBUM:" + kId, SpotifyLink{"album", kId}},
      {"https://open.spotify.com/track/" + kId, SpotifyLink{"track", kId}},
      {"https://open.spotify.com/intl-de/track/" + kId + "?si=abc", SpotifyLink{"track", kId}},
      {"https://open.spotify.com/embed/playlist/" + kId, SpotifyLink{"playlist", kId}},
      {"https://open.spotify.com/intl-pt-br/embed/artist/" + kId, SpotifyLink{"artist", kId}},
      {"open.spotify.com/show/" + kId, SpotifyLink{"show", kId}},
      {"HTTPS://OPEN.SPOTIFY.COM/Episode/" + kId, SpotifyLink{"episode", kId}},
      {"  listen to this https://open.spotify.com/album/" + kId + " it is great",
       SpotifyLink{"album", kId}},
      // The URI form wins over a web link earlier in the text.
      {"https://open.spotify.com/album/" + kId + " spotify:track:0123456789abcdefABCDEF",
       SpotifyLink{"track", "0123456789abcdefABCDEF"}},
      {"https://open.spotify.com/user/someone", std::nullopt},
      {"spotify:user:someone:playlist:" + kId, std::nullopt},
      {"https://open.spotify.com/track/short", std::nullopt},
      {"https://open.spotify.com/podcast/" + kId, std::nullopt},
      {"https://example.com/track/" + kId, std::nullopt},
      {"spotify", std::nullopt},
      {"https://open.spotify.com/INTL-DE/track/" + kId, SpotifyLink{"track", kId}},
      {"https://open.spotify.com/intl-/track/" + kId, std::nullopt},
      {"spotify:track:" + kId.substr(1), std::nullopt},
      {"spotify:spotify:track:" + kId, SpotifyLink{"track", kId}},
      // Pasted text is bounded: a whole page of letters is no link.
      {"open.spotify.com/intl-" + std::string(60000, 'a') + "/track/" + kId, std::nullopt},
      {std::string(4100, ' ') + "spotify:track:" + kId, SpotifyLink{"track", kId}},
      {std::string(4096, 'x') + " spotify:track:" + kId, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSpotifyLink(c.text), c.link) << c.text.substr(0, 80);
}

TEST(SpotifyLinks, ShortLinkHost) {
  EXPECT_TRUE(isSpotifyShortLink(" HTTPS://spotify.link/abc"));
  EXPECT_TRUE(isSpotifyShortLink("http://spotify.link/x"));
  EXPECT_FALSE(isSpotifyShortLink("spotify.link/abc"));
  EXPECT_FALSE(isSpotifyShortLink("https://open.spotify.com/track/" + kId));
}

TEST(AppleLinks, RecognisesLinks) {
  struct Case {
    std::string text;
    std::optional<AppleLink> link;
  };
  // Used with different queries. One numeric "i" turns the album link into a song link and
  // replaces the id. Two of them, or one that is not a number, make the whole link invalid instead
  // of falling back to the album.
  const std::string album = "https://music.apple.com/gb/album/some-title/1440857781";
  // Without a country the link means us; an unknown one such as zz is refused, and XK is lowered
  // to xk. A port or user name in the address is refused. At most one title may stand between kind
  // and id, and the kind must be in lower case. The "id" prefix is removed for an artist, but a
  // playlist needs "pl." with something after it.
  const std::vector<Case> cases = {
      {album, AppleLink{"album", "gb", "1440857781"}},
      {album + "?i=1440857795", AppleLink{"song", "gb", "1440857795"}},
      {album + "?l=en&i=1440857795", AppleLink{"song", "gb", "1440857795"}},
      {album + "?i=1&i=2", std::nullopt},
      {album + "?i=abc", std::nullopt},
      {"https://music.apple.com/us/song/title/123?i=5", std::nullopt},
      {"https://music.apple.com/album/title/1440857781", AppleLink{"album", "us", "1440857781"}},
      {"https://music.apple.com/zz/album/title/1440857781", std::nullopt},
      {"https://music.apple.com/XK/artist/name/id909253", AppleLink{"artist", "xk", "909253"}},
      {"music.apple.com/de/song/123", AppleLink{"song", "de", "123"}},
      {"https://music.apple.com:443/de/song/123", std::nullopt},
      {"https://user:pw@music.apple.com/de/song/123", std::nullopt},
      {"https://user@music.apple.com/de/song/123", std::nullopt},
      {"itmss://itunes.apple.com/us/album/x/123", AppleLink{"album", "us", "123"}},
      {"music://geo.music.apple.com/album/123/", AppleLink{"album", "us", "123"}},
      {"https://EMBED.music.apple.com/fr/playlist/mix/pl.u-abc.D-1",
       AppleLink{"playlist", "fr", "pl.u-abc.D-1"}},
      {"https://music.apple.com/fr/playlist/mix/pl.", std::nullopt},
      {"https://music.apple.com/fr/playlist/mix/id123", std::nullopt},
      {"https://music.apple.com/fr/album/x/0123", std::nullopt},
      {"https://music.apple.com/fr/album/x/123456789012345678901", std::nullopt},
      {"https://music.apple.com/fr/Album/x/123", std::nullopt},
      {"https://music.apple.com/fr/album//123", std::nullopt},
      {"https://music.apple.com/fr/album/a/b/123", std::nullopt},
      {"https://music.apple.com/fr/album", std::nullopt},
      {"ftp://music.apple.com/fr/album/123", std::nullopt},
      {"https://apple.com/fr/album/123", std::nullopt},
      {"https://music.apple.com/fr/album/x y/123", std::nullopt},
      {"https://music.apple.com\\fr/album/123", std::nullopt},
      {"", std::nullopt},
      {"https://music.apple.com/us/album/" + std::string(4100, 'a') + "/1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseAppleLink(c.text), c.link) << c.text;
}

// A short link needs a scheme and exactly one path part, with an optional slash at the end.
// Surrounding spaces and capitals in the host are accepted; a code of 161 characters is too long.
TEST(AppleLinks, ShortLinks) {
  EXPECT_TRUE(isAppleShortLink("https://apple.co/3xYz_-9"));
  EXPECT_TRUE(isAppleShortLink(" HTTP://APPLE.CO/abc/ "));
  EXPECT_FALSE(isAppleShortLink("https://apple.co/"));
  EXPECT_FALSE(isAppleShortLink("https://apple.co/a/b"));
  EXPECT_FALSE(isAppleShortLink("apple.co/abc"));
  EXPECT_FALSE(isAppleShortLink("https://apple.co/" + std::string(161, 'a')));
}

// Endpoints::global() is shared by the whole process, so the mapping set up here has to be cleared
// after each test, before the server it points to is gone.
class ShortLinkResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    Endpoints::global().set({{"spotify.link", server.baseUrl()},
                             {"open.spotify.com", server.baseUrl()},
                             {"apple.co", server.baseUrl()},
                             {"music.apple.com", server.baseUrl()}});
  }
  void TearDown() override { Endpoints::global().clear(); }

  // Each call uses a loop of its own, so several resolutions in one test share no pending work.
  template <class T>
  T run(Task<T> task) {
    AppLoop loop;
    return loop.run(std::move(task));
  }

  testing::FixtureServer server;
};

TEST_F(ShortLinkResolution, SpotifyFollowsRedirectOrReadsTheLandingPage) {
  server.on("GET", "/redirects",
            testing::FixtureResponse::redirect("https://open.spotify.com/album/" + kId));
  server.on("GET", "/album/" + kId, testing::FixtureResponse::text("<html></html>"));
  // The first address on this page is no usable link, so the search must go on to the second. The
  // result below is built from kind and id, which is why "?si=1" is missing from it.
  server.on("GET", "/landing",
            testing::FixtureResponse::text("<a href=\"https://open.spotify.com/intl-de/x\">"
                                           "<a href=\"https://open.spotify.com/track/" +
                                               kId + "?si=1\">",
                                           "text/html"));
  server.on("GET", "/nothing", testing::FixtureResponse::text("no link here", "text/html"));
  // A landing page is outside text of any length.
  server.on("GET", "/long",
            testing::FixtureResponse::text("https://open.spotify.com/" + std::string(300000, 'a') +
                                               "\n" + "https://open.spotify.com/album/" + kId,
                                           "text/html"));

  // The answer names open.spotify.com although the local server replied, so callers never see the
  // mapped address.
  EXPECT_EQ(run(resolveSpotifyShortLink("https://spotify.link/redirects")),
            "https://open.spotify.com/album/" + kId);
  EXPECT_EQ(run(resolveSpotifyShortLink("https://spotify.link/landing")),
            "https://open.spotify.com/track/" + kId);
  EXPECT_EQ(run(resolveSpotifyShortLink("https://spotify.link/nothing")), std::nullopt);
  // The link lies behind 300000 letters, far beyond the limit for pasted text, so landing pages
  // must be searched without that limit.
  EXPECT_EQ(run(resolveSpotifyShortLink("https://spotify.link/long")),
            "https://open.spotify.com/album/" + kId);
  EXPECT_EQ(server.requests().front().header("accept"), "text/html");
}

TEST_F(ShortLinkResolution, AppleTakesTheFinalAddressOnlyWhenItIsAnAppleLink) {
  const std::string target = "https://music.apple.com/us/album/x/123";
  server.on("GET", "/good", testing::FixtureResponse::redirect(target));
  // The redirect is followed, so its target needs a reply of its own for the resolution to
  // succeed.
  server.on("GET", "/us/album/x/123", testing::FixtureResponse::text("<html></html>"));
  // The reply holds a valid Apple link in its text but does not redirect. The final address is
  // still the short one, so the result is empty; unlike for Spotify, the text is not searched.
  server.on("GET", "/bad", testing::FixtureResponse::text("https://music.apple.com/us/album/x/1"));

  EXPECT_EQ(run(resolveAppleShortLink("https://apple.co/good")), target);
  EXPECT_EQ(run(resolveAppleShortLink("https://apple.co/bad")), std::nullopt);
}

}  // namespace
}  // namespace sondrel::catalogue
