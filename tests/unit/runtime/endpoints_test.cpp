/*
 * Checks the table that sends requests for chosen hosts to another base address: how it is parsed,
 * how a URL is rewritten, and how it is loaded from endpoints.json in a data folder. Parsing
 * throws on bad input, whereas loading swallows the error and leaves the table empty.
 */
#include "core/runtime/endpoints.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_server.h"
#include "tests/support/temp_folder.h"

namespace sondrel {
namespace {

TEST(Endpoints, RoutesOverriddenHostsKeepingPathAndQuery) {
  Endpoints endpoints;
  endpoints.set(Endpoints::parse(
      R"({"open.spotify.com": "http://127.0.0.1:41234/", "Lrclib.net": "http://127.0.0.1:5/base"})"));
  struct Case {
    const char* url;
    const char* routed;
  };
  // Hosts match without regard to case, both in the table and in the URL. The base's closing slash
  // is not doubled, its own path ("/base") goes in front, a missing path becomes "/", and the
  // fragment is dropped. Anything else passes through unchanged.
  for (auto [url, routed] : {
           Case{"https://open.spotify.com/embed/album/abc?utm=1",
                "http://127.0.0.1:41234/embed/album/abc?utm=1"},
           {"https://OPEN.spotify.com", "http://127.0.0.1:41234/"},
           {"https://open.spotify.com?x=1", "http://127.0.0.1:41234/?x=1"},
           {"https://lrclib.net/api/get?a=b#frag", "http://127.0.0.1:5/base/api/get?a=b"},
           {"https://music.apple.com/us/album/1", "https://music.apple.com/us/album/1"},
           {"not a url", "not a url"},
       }) {
    EXPECT_EQ(endpoints.route(url), routed) << url;
  }
}

TEST(Endpoints, RejectsFilesThatAreNotAnObjectOfText) {
  EXPECT_ANY_THROW(Endpoints::parse("[1]"));
  EXPECT_ANY_THROW(Endpoints::parse(R"({"a": 1})"));
  EXPECT_ANY_THROW(Endpoints::parse("{"));
}

TEST(Endpoints, LoadsTheDataFolderFileAndIgnoresABadOne) {
  testing::FixtureServer server;
  testing::TempFolder good;
  testing::pointHostsAt(good.path(), {"music.apple.com", "lrclib.net"}, server);
  Endpoints endpoints;
  endpoints.loadFrom(good.path());
  EXPECT_EQ(endpoints.route("https://lrclib.net/api/get?q=1"), server.baseUrl() + "/api/get?q=1");

  testing::TempFolder bad;
  testing::writeWholeFile(bad / "endpoints.json", "{broken");
  testing::TempFolder none;
  // A broken file and a missing one have the same result: no overrides and no exception.
  for (auto* folder : {&bad, &none}) {
    Endpoints ignored;
    ignored.loadFrom(folder->path());
    EXPECT_TRUE(ignored.empty());
  }
}

}  // namespace
}  // namespace sondrel
