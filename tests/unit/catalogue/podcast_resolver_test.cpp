/*
 * Checks the way from a Spotify show or episode to a podcast page, with one local server standing
 * in for Spotify, the podcast directory and the feed host. resolvePodcast reads the name from the
 * embed page, looks it up in the directory, takes the best entry that has a feed and reads the
 * episodes from that feed. The helpers set one answer of this chain each, so a test states just
 * the step it varies. The final test starts from a stored page key and reaches the same feed by
 * the directory's number.
 */
#include "core/catalogue/podcast_resolver.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue_caches.h"
#include "core/catalogue/source_listing.h"
#include "core/catalogue/spotify_client.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/http.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/generated_feed.h"
#include "tests/unit/catalogue/catalogue_fixtures.h"

namespace sondrel::catalogue {
namespace {
using testing::FixtureResponse;

const std::string kShow = "5CfCWKI5pZ28U0uOzXkDHe";
const std::string kEpisode = "0Q86acNRm6V9GYx55SXKwf";

class PodcastResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Endpoints::global().set({{"open.spotify.com", server.baseUrl()},
                             {"itunes.apple.com", server.baseUrl()},
                             {"feeds.example.com", server.baseUrl()}});
    server.on("GET", "/feeds/night.xml",
              FixtureResponse::text(fixtures::fixtureText("podcast/show_feed.xml"),
                                    "application/rss+xml"));
  }
  // The endpoints are global to the process, so mappings left behind would send later tests to a
  // server that is gone.
  void TearDown() override { Endpoints::global().clear(); }

  // Wraps the entries in the "results" object that the directory replies with. The same call with
  // an empty or incomplete entry list produces a directory without a usable feed.
  void directoryAnswers(Json results) {
    server.on("GET", "/search", FixtureResponse::json(Json{{"results", results}}.dump()));
  }
  void spotifyShow(Json entity) {
    server.on("GET", "/embed/show/" + kShow, FixtureResponse::text(fixtures::embedPage(entity)));
  }
  void spotifyEpisode(Json entity) {
    server.on("GET", "/embed/episode/" + kEpisode,
              FixtureResponse::text(fixtures::embedPage(entity)));
  }
  // A complete directory entry. The path of its feed address has to match the one SetUp serves, or
  // the feed request finds no answer.
  static Json nightShift() {
    return {{"collectionId", 42},
            {"collectionName", "The Night Shift"},
            {"artistName", "Night Host"},
            {"artworkUrl100", "https://img.example.com/100.jpg"},
            {"feedUrl", "https://feeds.example.com/feeds/night.xml"}};
  }
  CataloguePage resolve(std::string kind, std::string id) {
    return loop.run(resolvePodcast(std::move(kind), std::move(id)));
  }
  // Returns an empty string when nothing is thrown, so a lookup that wrongly succeeds fails the
  // comparison with the expected message.
  std::string resolveError(std::string kind, std::string id) {
    try {
      resolve(std::move(kind), std::move(id));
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

TEST_F(PodcastResolverTest, ShowOpensTheBestMatchingFeed) {
  spotifyShow({{"uri", "spotify:show:" + kShow}, {"name", "  The Night Shift "}});
  // The first entry has the right name but no feed and is passed over. The second has a feed but
  // only part of the name, so the exact match wins although it comes last.
  directoryAnswers(
      Json::array({{{"collectionId", 1}, {"collectionName", "The Night Shift"}},  // no feed
                   {{"collectionId", 7},
                    {"collectionName", "Night"},
                    {"feedUrl", "https://feeds.example.com/feeds/other.xml"}},
                   nightShift()}));

  auto page = resolve("show", kShow);
  EXPECT_EQ(page.kind, "podcast");
  EXPECT_EQ(page.key, "podcast:42");
  EXPECT_EQ(page.title, "The Night Shift");
  EXPECT_EQ(page.author, "Night Host");
  EXPECT_EQ(page.image, "https://img.example.com/100.jpg");
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.tracks.size(), 3u);
  EXPECT_EQ(page.tracks[0].title, "Episode One: The Start");
  // A show link asks for no particular episode, so nothing is marked as requested.
  EXPECT_EQ(page.requested, std::nullopt);
  EXPECT_EQ(page.nextOffset, std::nullopt);

  // Other requests were recorded too, such as the embed page, so the search is picked out by its
  // path.
  auto searches = server.requests();
  auto search = std::find_if(searches.begin(), searches.end(),
                             [](const auto& request) { return request.path == "/search"; });
  ASSERT_NE(search, searches.end());
  // The spaces around the name on the embed page are gone, and those inside are sent as plus
  // signs.
  EXPECT_EQ(search->query, "term=The+Night+Shift&media=podcast&entity=podcast&limit=8");
}

TEST_F(PodcastResolverTest, EpisodeLinkPutsItsEpisodeFirst) {
  // For an episode, the subtitle holds the show's name, which is what the directory is searched
  // for. The duration is 2 seconds off the feed's 2710000, close enough to support the title
  // match.
  spotifyEpisode({{"uri", "spotify:episode:" + kEpisode},
                  {"title", "Episode Two: \"Late\" / Early?"},
                  {"subtitle", "The Night Shift"},
                  {"duration", 2712000}});
  directoryAnswers(Json::array({nightShift()}));

  auto page = resolve("episode", kEpisode);
  ASSERT_EQ(page.tracks.size(), 3u);
  EXPECT_EQ(page.tracks[0].title, "Episode Two: \"Late\" / Early?");
  // The other episodes keep their order behind the one moved to the front.
  EXPECT_EQ(page.tracks[1].title, "Episode One: The Start");
  EXPECT_EQ(page.requested, page.tracks[0].id);
  EXPECT_EQ(page.tracks[0].id.substr(0, 9), "pod:42:1:");  // ids keep the feed position
}

TEST_F(PodcastResolverTest, EpisodeWithoutAGoodMatchKeepsTheFeedOrder) {
  // The show is still found through the subtitle; just the episode title matches nothing in the
  // feed. The page then opens as a show would, with no requested episode.
  spotifyEpisode({{"uri", "spotify:episode:" + kEpisode},
                  {"title", "Something else entirely"},
                  {"subtitle", "The Night Shift"}});
  directoryAnswers(Json::array({nightShift()}));

  auto page = resolve("episode", kEpisode);
  ASSERT_EQ(page.tracks.size(), 3u);
  EXPECT_EQ(page.tracks[0].title, "Episode One: The Start");
  EXPECT_EQ(page.requested, std::nullopt);
}

TEST_F(PodcastResolverTest, NoFeedInTheDirectory) {
  spotifyShow({{"uri", "spotify:show:" + kShow}, {"name", "Obscure"}});
  // The name fits exactly, but an entry without a feed address can't be opened.
  directoryAnswers(Json::array({{{"collectionName", "Obscure"}}}));
  EXPECT_EQ(resolveError("show", kShow), "This podcast isn't in the public podcast directory.");
}

TEST_F(PodcastResolverTest, DirectoryFailurePassesOn) {
  spotifyShow({{"uri", "spotify:show:" + kShow}, {"name", "Obscure"}});
  // A directory that fails must not be reported as one that lacks the podcast. The message names
  // the real host, although the request went to the local server.
  server.on("GET", "/search", FixtureResponse::json("{}", 403));
  EXPECT_EQ(resolveError("show", kShow), "HTTP 403 for itunes.apple.com");
}

TEST_F(PodcastResolverTest, FeedThatIsNotXmlGivesNoEpisodes) {
  spotifyShow({{"uri", "spotify:show:" + kShow}, {"name", "The Night Shift"}});
  directoryAnswers(Json::array({nightShift()}));
  // Replaces the feed from SetUp. The title and key come from the directory, so the page still
  // opens, with an empty list.
  server.on("GET", "/feeds/night.xml",
            FixtureResponse::text(fixtures::fixtureText("podcast/broken_feed.xml")));
  auto page = resolve("show", kShow);
  EXPECT_EQ(page.key, "podcast:42");
  EXPECT_TRUE(page.tracks.empty());
  EXPECT_EQ(page.total, 0);
}

TEST_F(PodcastResolverTest, FiveThousandEpisodeFeedOpens) {
  spotifyShow({{"uri", "spotify:show:" + kShow}, {"name", "The Night Shift"}});
  directoryAnswers(Json::array({nightShift()}));
  // A feed type the fixture server does not compress: its brotli is slow on large bodies.
  server.on("GET", "/feeds/night.xml",
            FixtureResponse::text(testing::generatedFeed(5000), "application/rss+xml"));
  auto page = resolve("show", kShow);
  EXPECT_EQ(page.kind, "podcast");
  EXPECT_EQ(page.total, 5000);
  ASSERT_EQ(page.tracks.size(), 5000u);
  EXPECT_EQ(page.tracks[0].direct->fileName, "Episode 5000.mp3");
}

TEST_F(PodcastResolverTest, APodcastPageKeyListsItsFeedAgainThroughTheDirectory) {
  // No embed page or search is set up here: the number in the key is enough to look up the feed.
  server.on("GET", "/lookup?id=42&entity=podcast",
            FixtureResponse::json(Json{{"results", Json::array({nightShift()})}}.dump()));
  SourceListing listing = loop.run(listSource("podcast:42"));
  EXPECT_EQ(listing.title, "The Night Shift");
  // The same episodes, in the feed's order, as opening the show gives.
  ASSERT_EQ(listing.tracks.size(), 3u);
  EXPECT_EQ(listing.tracks[0].title, "Episode One: The Start");
  EXPECT_EQ(listing.tracks[0].id.substr(0, 9), "pod:42:0:");
  EXPECT_TRUE(listing.tracks[0].direct);

  // A collection the directory no longer has.
  server.on("GET", "/lookup?id=43&entity=podcast", FixtureResponse::json(R"({"results":[]})"));
  try {
    loop.run(listSource("podcast:43"));
    ADD_FAILURE() << "listed a podcast the directory does not know";
  } catch (const std::exception& error) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(error.what(), "This podcast isn't in the public podcast directory.");
  }
}

}  // namespace
}  // namespace sondrel::catalogue
