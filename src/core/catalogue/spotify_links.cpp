/*
 * Finds Spotify references by jumping to each occurrence of a fixed start, "spotify:" or the web
 * player's host, and testing what follows at that index. A failed test moves the search on by one
 * character, so an unusable match does not hide a later good one. Short links are resolved with a
 * request, whose reported address goes through the same parser before the body is scanned.
 */
#include "core/catalogue/spotify_links.h"

#include <array>
#include <regex>
#include <string_view>

#include "core/catalogue/link_text.h"
#include "core/catalogue/service_hosts.h"
#include "core/runtime/http.h"

namespace sondrel::catalogue {

namespace {

// Pasted text is scanned by hand, one pass and no recursion: a regular
// expression over a long run of letters can exhaust the stack.
constexpr std::size_t kLongestText = 4096;
// idAt tests exactly this many characters and ignores what follows, so a query string after the id
// does no harm.
constexpr std::size_t kIdLength = 22;
// No kind is the start of another, so kindAndIdAt can settle on the first one that matches.
// Spelled in lower case, as wordAt needs.
constexpr std::array<std::string_view, 6> kKinds = {"track",  "album",   "playlist",
                                                    "artist", "episode", "show"};

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isLowerOrHyphen(char c) {
  return (c >= 'a' && c <= 'z') || c == '-';
}

// Whether `word` (lower case) stands at `at`, letter case ignored.
bool wordAt(std::string_view text, std::size_t at, std::string_view word, bool ignoreCase = true) {
  // The first test must come before the subtraction, which is unsigned and would wrap for an index
  // past the end.
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = ignoreCase ? lowerAscii(text[at + i]) : text[at + i];
    if (c != word[i]) return false;
  }
  return true;
}

// `word` must be in lower case when ignoreCase is set, because only the text's letters are folded.
std::size_t find(std::string_view text, std::string_view word, std::size_t from, bool ignoreCase) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    if (wordAt(text, at, word, ignoreCase)) return at;
  }
  return std::string_view::npos;
}

// Requires `at` to be no greater than the text's size; both callers make sure of that before
// calling.
bool idAt(std::string_view text, std::size_t at) {
  if (text.size() - at < kIdLength) return false;
  for (std::size_t i = 0; i < kIdLength; ++i) {
    if (!isAlnum(text[at + i])) return false;
  }
  return true;
}

// A kind, then `separator`, then an id, from `at`.
std::optional<SpotifyLink> kindAndIdAt(std::string_view text, std::size_t at, char separator) {
  for (std::string_view kind : kKinds) {
    if (!wordAt(text, at, kind)) continue;
    // For "track/" at index 0 the separator is at 5 and the id starts at 6. The bounds test on the
    // next line comes first so that reading text[id - 1] stays inside the text.
    std::size_t id = at + kind.size() + 1;
    if (id > text.size() || text[id - 1] != separator || !idAt(text, id)) return std::nullopt;
    // The kind comes from the table, so "TRACK" is answered as "track", while the id keeps its
    // letter case.
    return SpotifyLink{std::string(kind), std::string(text.substr(id, kIdLength))};
  }
  return std::nullopt;
}

// Past a run of letters and hyphens ending in "/" from `at`, or `at` itself.
std::size_t skipSegment(std::string_view text, std::size_t at, bool ignoreCase) {
  std::size_t end = at;
  while (end < text.size() && isLowerOrHyphen(ignoreCase ? lowerAscii(text[end]) : text[end]))
    ++end;
  // An empty run, the end of the text or another closing character all give back `at`, which
  // callers compare with their start to see that nothing was skipped.
  if (end == at || end >= text.size() || text[end] != '/') return at;
  return end + 1;
}

std::optional<SpotifyLink> firstUri(std::string_view text) {
  for (std::size_t at = find(text, "spotify:", 0, true); at != std::string_view::npos;
       at = find(text, "spotify:", at + 1, true)) {
    // 8 is the length of "spotify:". In "spotify:user:x spotify:track:" plus an id, the first
    // match fails on its kind and the second is answered.
    if (auto link = kindAndIdAt(text, at + 8, ':')) return link;
  }
  return std::nullopt;
}

// The web player's host, "/", an optional "intl-…/" and "embed/", kind, "/", id.
std::optional<SpotifyLink> firstWebLink(std::string_view text) {
  const std::string host = std::string(hosts::kSpotifyWeb) + "/";
  for (std::size_t at = find(text, host, 0, true); at != std::string_view::npos;
       at = find(text, host, at + 1, true)) {
    std::size_t path = at + host.size();
    if (wordAt(text, path, "intl-")) {
      std::size_t next = skipSegment(text, path + 5, true);
      // For "intl-de/track/", path + 5 points at "de/" and next at "track/". Without a proper
      // segment the path stays put, and the kind test then fails on "intl-".
      if (next != path + 5) path = next;
    }
    if (wordAt(text, path, "embed/")) path += 6;
    if (auto link = kindAndIdAt(text, path, '/')) return link;
  }
  return std::nullopt;
}

// "https://" + the web player's host + "/" + a lower-case segment + "/" + an id.
std::optional<std::string> firstLandingLink(std::string_view body) {
  const std::string start = "https://" + std::string(hosts::kSpotifyWeb) + "/";
  for (std::size_t at = find(body, start, 0, false); at != std::string_view::npos;
       at = find(body, start, at + 1, false)) {
    std::size_t segment = at + start.size();
    std::size_t id = skipSegment(body, segment, false);
    // The segment may be any lower-case word, not just a known kind. The answer is cut right after
    // the id, so a query string is dropped.
    if (id != segment && idAt(body, id)) return std::string(body.substr(at, id + kIdLength - at));
  }
  return std::nullopt;
}

}  // namespace

std::optional<SpotifyLink> parseSpotifyLink(const std::string& text) {
  std::string trimmed = trimText(text);
  if (trimmed.size() > kLongestText) return std::nullopt;
  // A URI anywhere in the text wins over a web link, even one that stands before it.
  if (auto link = firstUri(trimmed)) return link;
  return firstWebLink(trimmed);
}

bool isSpotifyShortLink(const std::string& text) {
  // Compiled once, on first use. The host is escaped so that its dots match only dots, and unlike
  // parseSpotifyLink the text has to begin with the scheme.
  static const std::regex pattern("^https?://" + regexEscape(hosts::kSpotifyShort) + "/",
                                  std::regex::icase);
  return std::regex_search(trimText(text), pattern);
}

Task<std::optional<std::string>> resolveSpotifyShortLink(std::string url, CancelToken signal) {
  http::RequestOptions options;
  options.headers = {{"Accept", "text/html"}};
  options.signal = signal;
  http::Response response = co_await http::request(url, options);
  // If the reported address already holds a link it is returned whole, not cut down to the id; the
  // body is searched only otherwise.
  if (parseSpotifyLink(response.url)) co_return response.url;
  co_return firstLandingLink(response.body);
}

}  // namespace sondrel::catalogue
