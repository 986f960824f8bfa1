#pragma once
// Spotify's public web sources without an account: embed pages (which carry
// the entity and an anonymous web-player token) and the web player's
// persisted queries. Token and query hashes are kept in memory only, in the
// catalogue caches.
// Every function throws SpotifyError with a message for the user.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/catalogue/spotify_error.h"
#include "core/runtime/cancel.h"
#include "core/runtime/json.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// A public track whose embed page is fetched when a token is needed.
inline constexpr const char* kTokenProbeTrack = "4uLU6hMCjMI75M1A2tKUQC";

// The embed page's JSON document; refreshes the token cache on the way.
Task<Json> fetchEmbedPage(std::string kind, std::string id, CancelToken signal = {});

// The entity object inside the embed page.
Task<Json> embedEntity(std::string kind, std::string id, CancelToken signal = {});

// A token good for at least another minute, other than `failed`.
Task<std::string> webPlayerToken(std::optional<std::string> failed = std::nullopt,
                                 CancelToken signal = {});

// Runs a persisted query and answers the object at data -> dataKey.
// `variables` is serialised in its own key order.
Task<Json> runPersistedQuery(std::string operation, Json variables, std::string dataKey,
                             CancelToken signal = {});

// Learns the operation's current hash from the web player's script; answers
// whether a new one was found.
Task<bool> refreshQueryHash(std::string operation, CancelToken signal = {});

// The hash a query of that operation is sent with now.
std::string queryHash(const std::string& operation);

struct SpotifyToken {
  std::string value;
  std::int64_t expiresAt = 0;
};

// The query hashes the app starts with.
std::map<std::string, std::string> startQueryHashes();

// What the client learns while the app runs, shared by every request of the
// app thread; last writer wins.
struct SpotifyClientState {
  std::optional<SpotifyToken> token;
  std::map<std::string, std::string> hashes = startQueryHashes();
};

}  // namespace sondrel::catalogue
