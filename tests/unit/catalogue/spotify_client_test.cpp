/*
 * Drives the Spotify client against a local fixture server and pins down what goes over the wire,
 * when a request is repeated, and which message and code a failure ends with. A test registers
 * answers, runs a task to its end on a fresh loop, then reads back the requests the server
 * recorded. The token and the learned query hash outlive a single run because they sit in caches
 * the fixture owns. Rounds that depend on either therefore begin with forgetCaches and
 * clearRequests, and a route set later takes the place of an earlier one for the same path.
 */
#include "core/catalogue/spotify_client.h"

#include <gtest/gtest.h>

#include "core/runtime/app_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/unit/catalogue/spotify_fixture.h"

namespace sondrel::catalogue {
namespace {

using namespace testing;

// The hash the client sends for queryAlbumTracks as long as it has learned no other. The
// exact-parameter test and the retired-hash tests compare against it, so it has to change together
// with the client's own value.
constexpr const char* kOldHash = "b9bfabef66ed756e5e13f68a942deb60bd4125ec1f1be8cc42769dc0259b4b10";
// Has the 64 characters of a real SHA-256 in hex, so the client can accept it as a hash when it
// reads the script.
const std::string kNewHash(64, 'c');
// Given as a token's expiry in milliseconds, so that in the 401 tests a token is replaced because
// it was refused and not because of its age.
constexpr std::int64_t kFarFuture = 4102444800000;

template <class T>
T run(Task<T> task) {
  // The loop lives for one task, so whatever a second run still knows must come from the catalogue
  // caches and not from the loop.
  AppLoop loop;
  return loop.run(std::move(task));
}

template <class T>
SpotifyError failure(Task<T> task) {
  try {
    run(std::move(task));
  } catch (const SpotifyError& error) {
    return error;
  }
  // FAIL() would not compile here because it returns void from the function. The blank error below
  // lets the caller's own comparisons run and fail as well.
  ADD_FAILURE() << "no SpotifyError";
  return SpotifyError("", "");
}

// The last argument names the member under "data" that becomes the result, which is why the tests
// read tracksV2 directly. The variables go out in the order they are set here, and the
// exact-parameter test compares that text, so reordering these lines breaks it.
Task<Json> albumQuery() {
  Json variables = Json::object();
  variables["uri"] = "spotify:album:" + kAlbumId;
  variables["offset"] = 0;
  variables["limit"] = 100;
  co_return co_await runPersistedQuery("queryAlbumTracks", variables, "albumUnion");
}

class SpotifyClientTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the fake clock is in place before
  // the fixture starts and stays until the fixture is gone.
  sondrel::testing::ScopedFakeClock clock;
  SpotifyFixture spotify;
};

// The page built by embedHtml has a second script after the data, with a closing tag inside a
// string. Reading up to the last closing tag instead of the first would take in that script and
// fail to parse.
TEST_F(SpotifyClientTest, EmbedPageTakesTheDataElementUpToItsClosingTag) {
  spotify.embed("album", kAlbumId, fixtureJson("album_embed.json"));
  Json entity = run(embedEntity("album", kAlbumId));
  EXPECT_EQ(entity["name"], "Night Songs");
}

TEST_F(SpotifyClientTest, EmbedFailuresCarryTheirMessageAndCode) {
  struct Case {
    std::string name;
    sondrel::testing::FixtureResponse response;
    std::string message, code;
  };
  auto withStatus = [](int status) {
    auto response = sondrel::testing::FixtureResponse::text("<html></html>");
    response.status = status;
    return response;
  };
  // The page itself is delivered normally here and the 404 stands inside its data, so checking the
  // HTTP status alone would miss it.
  Json gone = fixtureJson("album_embed.json");
  gone["props"]["pageProps"]["status"] = 404;
  Json noUri = fixtureJson("album_embed.json");
  noUri["props"]["pageProps"]["state"]["data"]["entity"].erase("uri");
  std::string otherOpening = embedHtml(fixtureJson("album_embed.json"));
  // The first type= in the page belongs to the data element's opening tag, so the JSON behind it
  // stays valid and the failure comes from not recognising the element.
  otherOpening.replace(otherOpening.find("type="), 4, "data-type=");
  std::string notJson = embedHtml(Json::object());
  // An empty object is written as {}, and its first occurrence is the data, so the element now
  // holds JSON that breaks off after a key.
  notJson.replace(notJson.find("{}"), 2, "{\"props\":");
  std::string tooDeep = embedHtml(Json::object());
  // 100,000 arrays inside one another are well-formed JSON, but a parser that recurses per level
  // could run out of stack. The client has to end with an ordinary "changed" error instead.
  tooDeep.replace(tooDeep.find("{}"), 2, std::string(100000, '[') + std::string(100000, ']'));

  const std::vector<Case> cases = {
      {"404", withStatus(404), "No such album on Spotify.", "not_found"},
      {"500", withStatus(500), "Spotify is not answering right now.", "unavailable"},
      {"status inside", sondrel::testing::FixtureResponse::text(embedHtml(gone)),
       "No such album on Spotify.", "not_found"},
      {"no uri", sondrel::testing::FixtureResponse::text(embedHtml(noUri)),
       "No such album on Spotify.", "not_found"},
      {"no element", sondrel::testing::FixtureResponse::text(otherOpening),
       "Spotify's page changed shape.", "changed"},
      {"data that is not JSON", sondrel::testing::FixtureResponse::text(notJson),
       "Spotify's page changed shape.", "changed"},
      {"data nested far too deep", sondrel::testing::FixtureResponse::text(tooDeep),
       "Spotify's page changed shape.", "changed"},
  };
  for (const auto& c : cases) {
    // The same path gets a new answer in each round without a cache reset, so the loop relies on
    // embedEntity asking the server again.
    spotify.server.on("GET", "/embed/album/" + kAlbumId, c.response);
    SpotifyError error = failure(embedEntity("album", kAlbumId));
    EXPECT_EQ(std::string(error.what()), c.message) << c.name;
    EXPECT_EQ(error.code, c.code) << c.name;
  }
}

// No embed page is read beforehand, so the token has to come from the probe track's page, which is
// what the single probe request at the end shows.
TEST_F(SpotifyClientTest, QueryIsSentWithExactParametersAndHeaders) {
  spotify.queryAnswer("queryAlbumTracks", fixtureJson("album_tracks.json"));
  Json album = run(albumQuery());
  EXPECT_EQ(album["tracksV2"]["totalCount"], 3);

  auto sent = spotify.queries("queryAlbumTracks");
  ASSERT_EQ(sent.size(), 1u);
  // Compares the raw text, so parameter order, key order and escaping all count. The JSON is
  // written without spaces, and its punctuation is escaped: {"uri": becomes %7B%22uri%22%3A.
  EXPECT_EQ(sent[0].query,
            "operationName=queryAlbumTracks"
            "&variables=%7B%22uri%22%3A%22spotify%3Aalbum%3A2noRn2Aes5aoNVsU6iWThc%22%2C"
            "%22offset%22%3A0%2C%22limit%22%3A100%7D"
            "&extensions=%7B%22persistedQuery%22%3A%7B%22version%22%3A1%2C%22sha256Hash%22%3A%22" +
                std::string(kOldHash) + "%22%7D%7D");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer token-one");
  EXPECT_EQ(sent[0].header("app-platform"), "WebPlayer");
  EXPECT_EQ(spotify.embedRequests("track", kTokenProbeTrack), 1u);
}

// A token is used only while it has more than 60 seconds left. With 59,000 or 60,000 ms remaining
// the probe is asked and "token-one" comes back; with 61,000 ms "old" is still good and no probe
// is made.
TEST_F(SpotifyClientTest, TokenNearItsExpiryIsReplacedBeforeUse) {
  struct Case {
    std::int64_t remainingMs;
    std::size_t probes;
  };
  for (const Case& c : {Case{59'000, 1}, Case{60'000, 1}, Case{61'000, 0}}) {
    // Without this the token of the round before would still be held, and without clearing the
    // requests its probe would be counted again.
    spotify.forgetCaches();
    spotify.server.clearRequests();
    spotify.embed(
        "album", kAlbumId,
        withToken(fixtureJson("album_embed.json"), "old", clock->nowMs() + c.remainingMs));
    // Run for its side effect: reading an embed page leaves that page's session token in the
    // cache, where webPlayerToken finds it.
    run(embedEntity("album", kAlbumId));
    EXPECT_EQ(run(webPlayerToken()), c.probes ? "token-one" : "old") << c.remainingMs;
    EXPECT_EQ(spotify.embedRequests("track", kTokenProbeTrack), c.probes) << c.remainingMs;
  }
}

TEST_F(SpotifyClientTest, UnauthorisedQueryRetriesOnceWithAFreshToken) {
  // The far expiry makes the stale token look usable, so the client finds out from the 401 alone.
  spotify.embed("album", kAlbumId, withToken(fixtureJson("album_embed.json"), "stale", kFarFuture));
  run(embedEntity("album", kAlbumId));
  spotify.query("queryAlbumTracks", [](const Json&) {
    return sondrel::testing::FixtureResponse::json(fixtureText("album_tracks.json"));
  });
  // Replaces the fixture's route for the whole path, because a handler given to spotify.query sees
  // the variables but not the authorization header this answer depends on.
  spotify.server.handle("GET", "/pathfinder/v1/query", [](const FixtureRequest& request) {
    if (request.header("authorization") == "Bearer stale") {
      return sondrel::testing::FixtureResponse::json("{}", 401);
    }
    return sondrel::testing::FixtureResponse::json(fixtureText("album_tracks.json"));
  });
  EXPECT_EQ(run(albumQuery())["tracksV2"]["totalCount"], 3);
  EXPECT_EQ(spotify.queries("queryAlbumTracks").size(), 2u);
  // The first token came with the album page, so the one probe counted here is the replacement
  // fetched after the 401.
  EXPECT_EQ(spotify.embedRequests("track", kTokenProbeTrack), 1u);
}

TEST_F(SpotifyClientTest, RepeatedUnauthorisedAnswersEndTheQuery) {
  spotify.server.on("GET", "/pathfinder/v1/query",
                    sondrel::testing::FixtureResponse::json("{}", 401));
  // The probe hands out a new token each time: the second 401 is final.
  std::atomic<int> probes = 0;
  // The first query goes out with t1, its 401 fetches t2, and the 401 for t2 ends the query, which
  // makes two query requests. The handler holds a reference to probes, so this route may be asked
  // only while the test body runs.
  spotify.server.handle(
      "GET", std::string("/embed/track/") + kTokenProbeTrack, [&probes](const FixtureRequest&) {
        return sondrel::testing::FixtureResponse::text(embedHtml(withToken(
            fixtureJson("track_embed.json"), "t" + std::to_string(++probes), kFarFuture)));
      });
  SpotifyError error = failure(albumQuery());
  EXPECT_STREQ(error.what(), "Spotify answered HTTP 401.");
  EXPECT_EQ(error.code, "unavailable");
  EXPECT_EQ(spotify.server.count("GET", "/pathfinder/v1/query"), 2u);

  // The probe offering the token that just failed ends without a second try.
  spotify.forgetCaches();
  spotify.server.clearRequests();
  // Puts back a probe page whose token stays the same. Sending the refused token again could not
  // help, so the query ends after one request and reports the page instead of the 401.
  spotify.embed("track", kTokenProbeTrack, fixtureJson("track_embed.json"));
  error = failure(albumQuery());
  EXPECT_STREQ(error.what(), "Spotify's page no longer carries a token.");
  EXPECT_EQ(error.code, "changed");
  EXPECT_EQ(spotify.server.count("GET", "/pathfinder/v1/query"), 1u);
}

// Starts from a state where Spotify refuses the queryAlbumTracks hash, so the client has to go
// from the start page to the web player script to find a new one. A test sets that script's
// content with script() before it runs a query.
class RetiredHashTest : public SpotifyClientTest {
 protected:
  void SetUp() override {
    // The vendor script has a similar name but no route on the server, so the client must pick the
    // second address. Its host is one of kSpotifyHosts, which is why the request lands on the
    // fixture server.
    spotify.server.on("GET", "/",
                      sondrel::testing::FixtureResponse::text(
                          "<script src=\"https://open.spotifycdn.com/cdn/build/web-player/"
                          "vendor~web-player.0a1b.js\"></script><script src=\"https://"
                          "open.spotifycdn.com/cdn/build/web-player/web-player.9f8e7d.js\">"));
    spotify.query("queryAlbumTracks", [](const Json&) {
      return sondrel::testing::FixtureResponse::json(
          R"({"errors":[{"message":"PersistedQueryNotFound"}]})");
    });
  }
  // Serves a script where the hash stands behind the operation's name. The queryArtistOverview
  // entry before it carries a value that is no hash, so a search that ignores the name or the
  // length would pick up the wrong text.
  void script(const std::string& hash) {
    spotify.server.on(
        "GET", "/cdn/build/web-player/web-player.9f8e7d.js",
        sondrel::testing::FixtureResponse::text(R"(x={"queryArtistOverview","query","short"};)"
                                                R"(y=["queryAlbumTracks","query",")" +
                                                    hash + R"(","query"];)",
                                                "text/javascript"));
  }
  // Takes the hash out of the extensions parameter of the query at that position, counted from 0.
  // A position beyond the recorded queries throws, so check the count first.
  std::string hashSent(std::size_t index) {
    auto sent = spotify.queries("queryAlbumTracks");
    auto extensions = Json::parse(decodeQuery(sent.at(index).query)["extensions"]);
    return extensions["persistedQuery"]["sha256Hash"];
  }
};

TEST_F(RetiredHashTest, LearnsTheNewHashOnceAndRepeatsOnce) {
  script(kNewHash);
  // Needs the whole request, because the hash travels in the extensions and not in the variables a
  // query handler receives. Letters and digits are not escaped, so the hash can be searched for in
  // the raw query.
  spotify.server.handle("GET", "/pathfinder/v1/query", [](const FixtureRequest& request) {
    bool current = request.query.find(std::string(64, 'c')) != std::string::npos;
    return sondrel::testing::FixtureResponse::json(
        current ? fixtureText("album_tracks.json")
                : R"({"errors":[{"message":"PersistedQueryNotFound"}]})");
  });
  EXPECT_EQ(run(albumQuery())["tracksV2"]["totalCount"], 3);
  EXPECT_EQ(spotify.server.count("GET", "/"), 1u);
  EXPECT_EQ(spotify.server.count("GET", "/cdn/build/web-player/web-player.9f8e7d.js"), 1u);
  ASSERT_EQ(spotify.queries("queryAlbumTracks").size(), 2u);
  EXPECT_EQ(hashSent(0), kOldHash);
  EXPECT_EQ(hashSent(1), kNewHash);
  // The new hash stays in the table, so the next query can start with it and skip the lookup.
  EXPECT_EQ(queryHash("queryAlbumTracks"), kNewHash);
}

TEST_F(RetiredHashTest, GivesUpWhenNoNewHashHelps) {
  struct Case {
    std::string name;
    std::string scriptHash;
    std::size_t queries;
  };
  // Still the old hash: no repeat. A new hash that is refused too: one repeat only.
  for (const Case& c : {Case{"old", kOldHash, 1}, Case{"new", kNewHash, 2}}) {
    // Brings back the built-in hash and an empty token cache, so the second round is refused and
    // looks up the script just as the first did.
    spotify.forgetCaches();
    spotify.server.clearRequests();
    script(c.scriptHash);
    SpotifyError error = failure(albumQuery());
    EXPECT_STREQ(error.what(), "Spotify changed its queryAlbumTracks API.") << c.name;
    EXPECT_EQ(error.code, "changed");
    EXPECT_EQ(spotify.queries("queryAlbumTracks").size(), c.queries) << c.name;
    EXPECT_EQ(spotify.server.count("GET", "/"), 1u) << c.name;
  }
}

// The 403 has an empty object as its body, which lacks albumUnion too, yet the error names the
// status. The client therefore has to judge the status before the shape of the answer.
TEST_F(SpotifyClientTest, AnswerFailuresCarryTheirMessages) {
  struct Case {
    sondrel::testing::FixtureResponse response;
    std::string message, code;
  };
  for (const auto& c : std::vector<Case>{
           {sondrel::testing::FixtureResponse::json(R"({"data":{"other":{}}})"),
            "Spotify's queryAlbumTracks answer changed shape.", "changed"},
           {sondrel::testing::FixtureResponse::json("not json"),
            "Spotify's queryAlbumTracks answer changed shape.", "changed"},
           {sondrel::testing::FixtureResponse::json("{}", 403), "Spotify answered HTTP 403.",
            "unavailable"},
       }) {
    spotify.server.on("GET", "/pathfinder/v1/query", c.response);
    SpotifyError error = failure(albumQuery());
    EXPECT_EQ(std::string(error.what()), c.message);
    EXPECT_EQ(error.code, c.code);
  }
}

}  // namespace
}  // namespace sondrel::catalogue
