#pragma once
// Spotify stand-in for catalogue tests: the loopback fixture server behind
// Spotify's hosts, embed pages built from the fixture documents, and query
// answers chosen per operation.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_caches.h"
#include "core/runtime/json.h"
#include "tests/support/fixture_server.h"

namespace sondrel::catalogue::testing {

using sondrel::testing::FixtureRequest;
using sondrel::testing::FixtureResponse;
using sondrel::testing::FixtureServer;

inline const std::string kAlbumId = "2noRn2Aes5aoNVsU6iWThc";
inline const std::string kPlaylistId = "37i9dQZF1DXcBWIGoYBM5M";
inline const std::string kArtistId = "0TnOYISbd1XYRBk9myaseg";
inline const std::string kTrackId = "1AAAAAAAAAAAAAAAAAAAA1";
inline const std::string kSpotifyHosts[] = {"open.spotify.com", "api-partner.spotify.com",
                                            "open.spotifycdn.com"};

// The repository's tests/fixtures/spotify/<name>, as text or JSON.
std::string fixtureText(const std::string& name);
Json fixtureJson(const std::string& name);
// The repository root: SONDREL_SOURCE_DIR, else found from the test binary.
std::string sourceDir();

// An embed page carrying `document` as its __NEXT_DATA__.
std::string embedHtml(const Json& document);
// `document` with its session token replaced.
Json withToken(Json document, const std::string& token, std::int64_t expiresAt);

// application/x-www-form-urlencoded pairs of a query string.
std::map<std::string, std::string> decodeQuery(const std::string& query);

class SpotifyFixture {
 public:
  using QueryHandler = std::function<FixtureResponse(const Json& variables)>;

  // Routes Spotify's hosts to the server (in-process overrides) and starts
  // with a fresh token cache, hash table and album cache. The token probe
  // answers the track fixture.
  SpotifyFixture();
  ~SpotifyFixture();
  // The catalogue caches start empty again, as after a restart.
  void forgetCaches();

  void embed(const std::string& kind, const std::string& id, const Json& document);
  void embedStatus(const std::string& kind, const std::string& id, int status);
  void query(const std::string& operation, QueryHandler handler);
  void queryAnswer(const std::string& operation, const Json& answer);

  // Query requests sent so far for one operation, in order.
  std::vector<FixtureRequest> queries(const std::string& operation) const;
  std::size_t embedRequests(const std::string& kind, const std::string& id) const;

  FixtureServer server;

 private:
  std::optional<CatalogueCaches> caches_{std::in_place};
  mutable std::mutex mutex_;
  std::map<std::string, QueryHandler> handlers_;
};

}  // namespace sondrel::catalogue::testing
