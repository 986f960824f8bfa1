/*
 * Talks to Spotify's web pages and its query API. Embed pages serve two ends: their JSON describes
 * an entity, and it carries the access token that queries need. runQuery takes a token and a query
 * hash from the shared state, sends the request, and renews either one once if the service refuses
 * it. Failures reach callers as SpotifyError with a short code, while cancellation passes through
 * unchanged.
 */
#include "core/catalogue/spotify_client.h"

#include <map>

#include "core/catalogue/catalogue_caches.h"
#include "core/catalogue/query_string.h"
#include "core/catalogue/service_hosts.h"
#include "core/runtime/clock.h"
#include "core/runtime/http.h"
#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"

namespace sondrel::catalogue {

namespace {

// A token counts as spent this long before it expires, so that it does not run out during a
// request. One that expires at 1,000,000 ms is used only before 940,000 ms.
constexpr std::int64_t kTokenMarginMs = 60'000;
constexpr std::int64_t kScriptTimeoutMs = 40'000;
// Matched character for character, so a change in the order of the attributes would make the page
// unreadable to fetchEmbedPage.
constexpr std::string_view kDataOpening = R"(<script id="__NEXT_DATA__" type="application/json">)";
constexpr std::string_view kScriptClosing = "</script>";

}  // namespace

// The hashes to start with, by operation name. Queries read the hash from the shared state, and
// refreshQueryHash replaces single entries there, not in this table.
std::map<std::string, std::string> startQueryHashes() {
  return {
      {"searchDesktop", "eff59fa0a3d026b88b56fddbcf4bdfa16a186b8175a5c1a358c072e053c2e5b0"},
      {"queryArtistDiscographyAll",
       "5e07d323febb57b4a56a42abbf781490e58764aa45feb6e3dc0591564fc56599"},
      {"queryAlbumTracks", "b9bfabef66ed756e5e13f68a942deb60bd4125ec1f1be8cc42769dc0259b4b10"},
      {"fetchPlaylistContents", "e4b2953f160e58e38ac025d79b5a9b3aceee5c4c716598e9830bfceb69faff5f"},
      {"queryArtistOverview", "9f8134ef565e78621f1e1793555bd6633c5ac144ae0f89604ed3ae3f80b3c8e6"},
  };
}

namespace {

SpotifyClientState& state() {
  return CatalogueCaches::current().spotify;
}

std::string webBase() {
  return std::string("https://") + hosts::kSpotifyWeb;
}

bool isLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool isLowerAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// The first "<prefix><one or more [a-z0-9]>.js" in the text.
std::optional<std::string> findScriptAddress(const std::string& text, const std::string& prefix) {
  for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    auto end = at + prefix.size();
    while (end < text.size() && isLowerAlnum(text[end])) ++end;
    if (end > at + prefix.size() && text.compare(end, 3, ".js") == 0) {
      return text.substr(at, end + 3 - at);
    }
  }
  return std::nullopt;
}

// The first `"<operation>","query","<64 hex>"` in the script.
std::optional<std::string> findHash(const std::string& script, const std::string& operation) {
  const std::string prefix = "\"" + operation + "\",\"query\",\"";
  for (auto at = script.find(prefix); at != std::string::npos; at = script.find(prefix, at + 1)) {
    auto start = at + prefix.size();
    // 64 hash characters and the closing quote make 65. The length test must come first, as it
    // keeps the index inside the script.
    if (start + 65 > script.size() || script[start + 64] != '"') continue;
    std::string hash = script.substr(start, 64);
    bool hex = true;
    for (char c : hash) hex = hex && isLowerHex(c);
    if (hex) return hash;
  }
  return std::nullopt;
}

// Stores a token only if its value and a numeric expiry are both present; otherwise the earlier
// token stays. webPlayerToken therefore has to check whether the stored one really changed.
void rememberToken(const Json& page) {
  const Json& session = jsonAt(page, "props", "pageProps", "state", "settings", "session");
  auto value = textOf(jsonAt(session, "accessToken"));
  const Json& expires = jsonAt(session, "accessTokenExpirationTimestampMs");
  if (value && expires.is_number()) {
    state().token = SpotifyToken{*value, integerOf(expires).value_or(0)};
  }
}

SpotifyError notFound(const std::string& kind) {
  return SpotifyError("No such " + kind + " on Spotify.", "not_found");
}

bool isPersistedQueryNotFound(const Json& answer) {
  for (const auto& error : listOf(jsonAt(answer, "errors"))) {
    if (jsonAt(error, "message") == "PersistedQueryNotFound") return true;
  }
  return false;
}

// Sends one query and returns the object under data and dataKey. `repeat` is true on the second
// run after a hash was renewed, which limits the recursion to one level.
Task<Json> runQuery(std::string operation, Json variables, std::string dataKey, bool repeat,
                    CancelToken signal) {
  // Only the hash of the query goes out, not its text, so the service must already know the hash.
  Json extensions = {{"persistedQuery", {{"version", 1}, {"sha256Hash", queryHash(operation)}}}};
  std::string url = std::string("https://") + hosts::kSpotifyPartnerApi +
                    "/pathfinder/v1/query?operationName=" + formEncode(operation) +
                    "&variables=" + formEncode(dumpJson(variables)) +
                    "&extensions=" + formEncode(dumpJson(extensions));

  // The lambda is itself a coroutine and reads its captures after it resumes. It must stay a named
  // local that outlives each awaited call.
  auto send = [url, signal](std::string token) -> Task<http::Response> {
    http::RequestOptions options;
    options.signal = signal;
    options.headers = {{"Authorization", "Bearer " + token}, {"app-platform", "WebPlayer"}};
    co_return co_await http::request(url, options);
  };
  std::string token = co_await webPlayerToken(std::nullopt, signal);
  http::Response response = co_await send(token);
  if (response.status == 401) {
    // Passing the refused token keeps webPlayerToken from handing the same one back out of the
    // state, even if its expiry is still ahead.
    token = co_await webPlayerToken(token, signal);
    response = co_await send(token);
  }
  if (response.status < 200 || response.status > 299) {
    throw SpotifyError("Spotify answered HTTP " + std::to_string(response.status) + ".",
                       "unavailable");
  }

  Json answer = parseJson(response.body);
  if (isPersistedQueryNotFound(answer)) {
    // The next run reads the new hash through queryHash. If no different hash was found, a repeat
    // would fail in the same way, so the error is thrown at once.
    if (!repeat && co_await refreshQueryHash(operation, signal)) {
      co_return co_await runQuery(operation, std::move(variables), dataKey, true, signal);
    }
    throw SpotifyError("Spotify changed its " + operation + " API.", "changed");
  }
  const Json& data = jsonAt(answer, "data", dataKey.c_str());
  if (!data.is_object()) {
    throw SpotifyError("Spotify's " + operation + " answer changed shape.", "changed");
  }
  co_return data;
}

}  // namespace

// Besides returning the page's JSON, this stores the token found in it, so each successful fetch
// may renew the shared token.
Task<Json> fetchEmbedPage(std::string kind, std::string id, CancelToken signal) {
  http::RequestOptions options;
  options.signal = signal;
  options.headers = {{"Accept", "text/html"}};
  std::string html;
  try {
    html = co_await http::getText(webBase() + "/embed/" + kind + "/" + id, options);
  } catch (const Cancelled&) {
    throw;
  } catch (const HttpError& error) {
    if (error.status == 404) throw notFound(kind);
    throw SpotifyError("Spotify is not answering right now.", "unavailable");
  } catch (const std::exception&) {
    throw SpotifyError("Spotify is not answering right now.", "unavailable");
  }
  auto opening = html.find(kDataOpening);
  // The search starts behind the opening tag, so the closing tags of earlier scripts do not count.
  auto closing = opening == std::string::npos
                     ? std::string::npos
                     : html.find(kScriptClosing, opening + kDataOpening.size());
  if (closing == std::string::npos) throw SpotifyError("Spotify's page changed shape.", "changed");
  auto start = opening + kDataOpening.size();
  Json page = parseJson(std::string_view(html).substr(start, closing - start));
  if (page.is_discarded()) throw SpotifyError("Spotify's page changed shape.", "changed");
  rememberToken(page);
  co_return page;
}

Task<Json> embedEntity(std::string kind, std::string id, CancelToken signal) {
  Json page = co_await fetchEmbedPage(kind, id, signal);
  auto status = integerOf(jsonAt(page, "props", "pageProps", "status"));
  // The page can load normally and still report an error status in its data, for instance 404. An
  // entity without a uri is treated as missing too.
  if (status && *status >= 400) throw notFound(kind);
  const Json& entity = jsonAt(page, "props", "pageProps", "state", "data", "entity");
  if (jsonAt(entity, "uri").is_null()) throw notFound(kind);
  co_return entity;
}

// `failed` is a token the service has just refused, or nothing on a first try. The stored token is
// returned if it differs from that and is not close to expiry; otherwise a new page is fetched.
Task<std::string> webPlayerToken(std::optional<std::string> failed, CancelToken signal) {
  auto usable = [&failed] {
    const auto& token = state().token;
    return token && token->value != failed && nowMs() < token->expiresAt - kTokenMarginMs;
  };
  if (usable()) co_return state().token->value;
  // Fetched only for the token that fetchEmbedPage stores on the way; the page itself is dropped.
  co_await fetchEmbedPage("track", kTokenProbeTrack, signal);
  const auto& token = state().token;
  if (!token || token->value == failed) {
    throw SpotifyError("Spotify's page no longer carries a token.", "changed");
  }
  co_return token->value;
}

Task<Json> runPersistedQuery(std::string operation, Json variables, std::string dataKey,
                             CancelToken signal) {
  co_return co_await runQuery(std::move(operation), std::move(variables), std::move(dataKey), false,
                              signal);
}

// Looks up the current hash in the web player's script, whose address is found on the home page.
// True means that a different hash was stored and the query is worth repeating. Ordinary failures
// give false, which leaves the caller to report its own error.
Task<bool> refreshQueryHash(std::string operation, CancelToken signal) {
  try {
    http::RequestOptions options;
    options.signal = signal;
    options.headers = {{"Accept", "text/html"}};
    std::string home = co_await http::getText(webBase() + "/", options);
    auto script = findScriptAddress(
        home, std::string("https://") + hosts::kSpotifyCdn + "/cdn/build/web-player/web-player.");
    if (!script) co_return false;
    http::RequestOptions scriptOptions;
    scriptOptions.signal = signal;
    // The script gets a time limit of its own; the home page request keeps the default.
    scriptOptions.timeoutMs = kScriptTimeoutMs;
    auto hash = findHash(co_await http::getText(*script, scriptOptions), operation);
    if (!hash || *hash == queryHash(operation)) co_return false;
    state().hashes[operation] = *hash;
    co_return true;
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
    co_return false;
  }
}

// An operation without an entry gives an empty string, not an error.
std::string queryHash(const std::string& operation) {
  auto found = state().hashes.find(operation);
  return found == state().hashes.end() ? std::string() : found->second;
}

}  // namespace sondrel::catalogue
