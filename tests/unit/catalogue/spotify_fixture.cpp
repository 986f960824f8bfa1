/*
 * Puts a loopback server in Spotify's place and lets tests choose its embed pages and query
 * answers. The constructor redirects the hosts through the global endpoint table, installs the
 * token probe page and routes queries to handlers looked up by operation name. The server records
 * requests as they arrive, and the counting methods read that record. The redirection is
 * process-wide, so two fixtures must not be alive at once.
 */
#include "tests/unit/catalogue/spotify_fixture.h"

#include <cstdlib>

#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_completion.h"
#include "core/runtime/endpoints.h"
#include "core/runtime/utf8_path.h"
#include "host/folders.h"
#include "tests/support/temp_folder.h"

namespace sondrel::catalogue::testing {

// Without the environment variable the root is two levels above the test binary's folder:
// /src/build/tests leads to /src. A build folder elsewhere needs the variable set.
std::string sourceDir() {
  if (const char* dir = std::getenv("SONDREL_SOURCE_DIR")) return dir;
  // Build folders sit in the repository root: <root>/<build>/tests/<binary>.
  return pathText(utf8Path(programFolder()).parent_path().parent_path());
}

std::string fixtureText(const std::string& name) {
  return sondrel::testing::readWholeFile(sourceDir() + "/tests/fixtures/spotify/" + name);
}

Json fixtureJson(const std::string& name) {
  return Json::parse(fixtureText(name));
}

// The closing tag inside the last script's string is there to catch a reader that looks for the
// final one. The document is written unescaped, so it must not contain a closing script tag
// itself.
std::string embedHtml(const Json& document) {
  return "<!DOCTYPE html><html><head><title>Spotify</title></head><body><div id=\"__next\">"
         "</div>\n<script id=\"__NEXT_DATA__\" type=\"application/json\">" +
         document.dump(2) +
         "</script>\n<script>window.after = \"</script>\";</script></body></html>";
}

// Works on its own copy of the document, so a fixture can be given several tokens in turn.
Json withToken(Json document, const std::string& token, std::int64_t expiresAt) {
  auto& session = document["props"]["pageProps"]["state"]["settings"]["session"];
  session["accessToken"] = token;
  session["accessTokenExpirationTimestampMs"] = expiresAt;
  return document;
}

// Splits at & and at the first = before decoding, so escaped separators stay inside their value:
// a=1%262&b gives a as "1&2" and b as empty text. A repeated name keeps its last value, and an
// escape cut off at the end stays as it is.
std::map<std::string, std::string> decodeQuery(const std::string& query) {
  auto decode = [](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  std::map<std::string, std::string> pairs;
  std::size_t start = 0;
  while (start < query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    auto equals = pair.find('=');
    pairs[decode(pair.substr(0, equals))] =
        equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
    start = end + 1;
  }
  return pairs;
}

SpotifyFixture::SpotifyFixture() {
  std::map<std::string, std::string> overrides;
  for (const auto& host : kSpotifyHosts) overrides[host] = server.baseUrl();
  // Has to happen before the first request, or the client would contact the real hosts.
  Endpoints::global().set(overrides);
  embed("track", kTokenProbeTrack, fixtureJson("track_embed.json"));
  server.handle("GET", "/pathfinder/v1/query", [this](const FixtureRequest& request) {
    auto pairs = decodeQuery(request.query);
    QueryHandler handler;
    {
      // The lock covers the lookup alone. The handler is copied out and runs unlocked, so it may
      // register another answer without a deadlock.
      std::lock_guard lock(mutex_);
      auto found = handlers_.find(pairs["operationName"]);
      if (found != handlers_.end()) handler = found->second;
    }
    // An operation no test prepared gets a 400, so it surfaces as a failed query.
    if (!handler) return FixtureResponse::json(R"({"errors":[{"message":"no fixture"}]})", 400);
    return handler(Json::parse(pairs["variables"]));
  });
}

SpotifyFixture::~SpotifyFixture() {
  // The table is global, so an override left behind would send later tests to a server that no
  // longer exists.
  Endpoints::global().clear();
}

void SpotifyFixture::forgetCaches() {
  // The old caches are destroyed before new ones are built. Routes and recorded requests stay, so
  // tests that count requests clear those separately.
  caches_.reset();
  caches_.emplace();
}

void SpotifyFixture::embed(const std::string& kind, const std::string& id, const Json& document) {
  server.on("GET", "/embed/" + kind + "/" + id, FixtureResponse::text(embedHtml(document)));
}

void SpotifyFixture::embedStatus(const std::string& kind, const std::string& id, int status) {
  auto response = FixtureResponse::text("<html>gone</html>");
  response.status = status;
  server.on("GET", "/embed/" + kind + "/" + id, response);
}

void SpotifyFixture::query(const std::string& operation, QueryHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[operation] = std::move(handler);
}

void SpotifyFixture::queryAnswer(const std::string& operation, const Json& answer) {
  std::string body = answer.dump();
  query(operation, [body](const Json&) { return FixtureResponse::json(body); });
}

// Filters the recorded requests by path and operation, so it also counts queries answered by a
// route a test installed in place of the default one.
std::vector<FixtureRequest> SpotifyFixture::queries(const std::string& operation) const {
  std::vector<FixtureRequest> found;
  for (const auto& request : server.requests()) {
    if (request.path == "/pathfinder/v1/query" &&
        decodeQuery(request.query)["operationName"] == operation) {
      found.push_back(request);
    }
  }
  return found;
}

std::size_t SpotifyFixture::embedRequests(const std::string& kind, const std::string& id) const {
  return server.count("GET", "/embed/" + kind + "/" + id);
}

}  // namespace sondrel::catalogue::testing
