// The two site searches: what is sent, and how the answers are read.

#include "core/finder/video_search.h"

#include <gtest/gtest.h>

#include "core/finder/search_answers.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/http.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"
#include "tests/unit/finder/fixture_files.h"

namespace sondrel::finder {
namespace {

using testing::FixtureResponse;
using testing::FixtureServer;

std::string fixture(const std::string& name) {
  return testing::fixtureText("youtube/" + name);
}

// The routes are built from the server, so it must be declared before them. Members are destroyed
// in reverse order, so the loop and the routes are gone before the server they lead to.
struct Sites {
  FixtureServer server;
  testing::RoutedHosts routed{{"music.youtube.com", "www.youtube.com"}, server};
  AppLoop loop;
};

// A clock has two or three parts, and its seconds need two digits, so 3:7 is refused. 1:02:03
// gives 3600 + 120 + 3 = 3723. Spaces around it, the no-break space included, are dropped, but
// trailing words make it unreadable.
TEST(ParseClock, ReadsMinutesAndHoursOnly) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::int64_t> seconds;
  };
  for (const auto& [text, seconds] : std::vector<Case>{
           {"3:07", 187},
           {" 1:02:03\u00A0", 3723},
           {"0:00", 0},
           {"3:7", std::nullopt},
           {"03", std::nullopt},
           {"1:02:03:04", std::nullopt},
           {"3:07 min", std::nullopt},
           {"", std::nullopt},
           {std::nullopt, std::nullopt},
       }) {
    EXPECT_EQ(parseClock(text), seconds) << text.value_or("(absent)");
  }
}

// Commas inside a number are skipped and a scale may follow with or without a space: 2.5 k gives
// 2500 and 1.26M gives 1260000. Text without a digit has no count, which is not the same as zero,
// so No views gives nullopt.
TEST(ParseCount, ReadsTheFirstNumberWithItsScale) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::int64_t> count;
  };
  for (const auto& [text, count] : std::vector<Case>{
           {"1.2M plays", 1200000},
           {"1,234,567 views", 1234567},
           {"3 billion views", 3000000000},
           {"45K", 45000},
           {"2.5 k", 2500},
           {"987 views", 987},
           {"1.26M", 1260000},
           {"No views", std::nullopt},
           {"Views: .", std::nullopt},
           {"", std::nullopt},
           {std::nullopt, std::nullopt},
       }) {
    EXPECT_EQ(parseCount(text), count) << text.value_or("(absent)");
  }
}

TEST(VideoSearch, SendsEachSiteItsOwnClientAndHeaders) {
  Sites sites;
  // An empty object is a valid answer without results, so both searches end normally and leave
  // just their requests to look at.
  sites.server.on("POST", "/youtubei/v1/search?prettyPrint=false", FixtureResponse::json("{}"));
  sites.loop.run(searchYouTubeMusic("Mara Vell - Night Drive"));
  sites.loop.run(searchYouTube("夜明けの街"));
  auto requests = sites.server.requests();
  // Stops the test here if a request is missing, since the loop below indexes both.
  ASSERT_EQ(requests.size(), 2u);

  struct Expected {
    const char* origin;
    const char* body;
  };
  // The rows follow the order of the two runs above. The server sees both sites on one path, so
  // the origin and the body tell them apart.
  const Expected expected[] = {
      {"https://music.youtube.com",
       R"({"context":{"client":{"clientName":"WEB_REMIX","clientVersion":"1.20251020.01.00",)"
       R"("hl":"en","gl":"US"}},"query":"Mara Vell - Night Drive",)"
       R"("params":"EgWKAQIIAWoMEA4QChADEAQQCRAF"})"},
      {"https://www.youtube.com",
       R"({"context":{"client":{"clientName":"WEB","clientVersion":"2.20251020.01.00",)"
       R"("hl":"en","gl":"US"}},"query":"夜明けの街","params":"EgIQAQ%3D%3D"})"},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& request = requests[i];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/youtubei/v1/search");
    EXPECT_EQ(request.query, "prettyPrint=false");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("origin"), expected[i].origin);
    EXPECT_EQ(request.header("referer"), std::string(expected[i].origin) + "/");
    EXPECT_EQ(request.header("user-agent"), http::BROWSER_UA);
    // The body is compared as text, so the order of its keys counts and the Japanese query has to
    // arrive as plain UTF-8, not as escapes.
    EXPECT_EQ(request.body, expected[i].body);
  }
}

// The first song carries the explicit mark; another badge is no such mark.
TEST(VideoSearch, ReadsTheFirstMusicShelf) {
  Sites sites;
  sites.server.on("POST", "/youtubei/v1/search",
                  FixtureResponse::json(fixture("music_search.json")));
  Candidates found = sites.loop.run(searchYouTubeMusic("Night Drive"));
  Candidates expected = {
      {"https://www.youtube.com/watch?v=song00000a1",
       "Night Drive",
       225,
       {"Mara Vell"},
       "Harbour Lights",
       1200000,
       "ytmusic",
       0,
       true},
      {"https://www.youtube.com/watch?v=video0000b2",
       "Night Drive (Fan Video)",
       241,
       {"Some Uploader"},
       std::nullopt,
       std::nullopt,
       "ytmusic",
       1},
      // A column that starts with the separator names nobody; the malformed
      // clock does not replace the good one.
      {"https://www.youtube.com/watch?v=song00000c3",
       "夜明けの街",
       3723,
       {},
       std::nullopt,
       std::nullopt,
       "ytmusic",
       2},
      {"https://www.youtube.com/watch?v=song00000d4",
       "Duet",
       179,
       {"Mara Vell", "K/Z Channel"},
       std::nullopt,
       std::nullopt,
       "ytmusic",
       3},
  };
  EXPECT_EQ(found, expected);
}

TEST(VideoSearch, ReadsEveryVideoOfThePageSkippingOtherEntries) {
  Sites sites;
  sites.server.on("POST", "/youtubei/v1/search",
                  FixtureResponse::json(fixture("video_search.json")));
  Candidates found = sites.loop.run(searchYouTube("Night Drive"));
  ASSERT_EQ(found.size(), 15u);
  EXPECT_EQ(found[0], (SourceCandidate{"https://www.youtube.com/watch?v=vid00000000",
                                       "Mara Vell - Night Drive (Official Video)",
                                       245,
                                       {"Mara Vell"},
                                       std::nullopt,
                                       1234567,
                                       "youtube",
                                       0}));
  // A live stream has no length; a missing owner leaves no artist.
  EXPECT_EQ(found[1].duration, std::nullopt);
  // This count does not fit in 32 bits, so views need a 64-bit type all the way through.
  EXPECT_EQ(found[1].views, 3000000000);
  EXPECT_TRUE(found[2].artists.empty());
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Ranks number the videos that were kept, not the places on the page: id 03 is missing, so the
    // video ending in 04 has rank 3.
    EXPECT_EQ(found[i].rank, static_cast<int>(i));
    ids.push_back(found[i].url.substr(found[i].url.size() - 2));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"00", "01", "02", "04", "05", "06", "07", "08", "09",
                                           "10", "11", "12", "13", "14", "15"}));
}

TEST(VideoSearch, UnexpectedShapesGiveNoCandidates) {
  // All four bodies are valid JSON with keys missing or a wrong type on the way, such as a number
  // for an object or a string for a list. Both readers get all of them and must answer with an
  // empty list, not throw.
  for (const char* body : {"{}", "[]", R"({"contents": {"tabbedSearchResultsRenderer": 3}})",
                           R"({"contents": {"twoColumnSearchResultsRenderer": {"primaryContents":
                               {"sectionListRenderer": {"contents": [{"itemSectionRenderer":
                               {"contents": "x"}}]}}}}})"}) {
    EXPECT_TRUE(youTubeMusicCandidates(Json::parse(body)).empty()) << body;
    EXPECT_TRUE(youTubeCandidates(Json::parse(body)).empty()) << body;
  }
}

TEST(VideoSearch, PassesTheRequestLayersErrorsOn) {
  Sites sites;
  sites.server.on("POST", "/youtubei/v1/search", FixtureResponse::json("{}", 403));
  try {
    sites.loop.run(searchYouTube("x"));
    // Reached when the search returns normally; without it a swallowed error would let the test
    // pass.
    FAIL() << "no error";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.status, 403);
    // The message names the site that was asked, not the local server that answered.
    EXPECT_STREQ(error.what(), "HTTP 403 for www.youtube.com");
  }
  CancelSource cancel;
  cancel.cancel();
  // The token is cancelled before the search starts. The server would still answer 403, so
  // Cancelled shows that the cancel wins over the HTTP error.
  EXPECT_THROW(sites.loop.run(searchYouTubeMusic("x", cancel.token())), Cancelled);
}

}  // namespace
}  // namespace sondrel::finder
