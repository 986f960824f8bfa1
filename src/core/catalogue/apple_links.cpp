/*
 * Recognises Apple Music links in user text and reduces them to a kind, a storefront and an id.
 * parseAppleLink works on the text alone and gives up at the first part that does not fit: scheme,
 * host, path, id, then query. Short links carry none of these parts, so they are matched by shape
 * and resolved with a request, whose final address has to pass parseAppleLink as well.
 */
#include "core/catalogue/apple_links.h"

#include <algorithm>
#include <array>
#include <regex>
#include <string_view>
#include <vector>

#include "core/catalogue/link_text.h"
#include "core/catalogue/service_hosts.h"
#include "core/runtime/http.h"

namespace sondrel::catalogue {

namespace {

// ISO 3166-1 alpha-2 country codes plus Kosovo's "xk", sorted.
constexpr std::array<std::string_view, 250> kStorefronts = {
    "ad", "ae", "af", "ag", "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax", "az",
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "cr", "cu", "cv", "cw", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee",
    "eg", "eh", "er", "es", "et", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf",
    "gg", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm",
    "hn", "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm",
    "jo", "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc",
    "li", "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mf", "mg", "mh", "mk",
    "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na",
    "nc", "ne", "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg",
    "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "rs", "ru", "rw",
    "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss",
    "st", "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to",
    "tr", "tt", "tv", "tw", "tz", "ua", "ug", "um", "us", "uy", "uz", "va", "vc", "ve", "vg", "vi",
    "vn", "vu", "wf", "ws", "xk", "ye", "yt", "za", "zm", "zw"};

constexpr std::array<std::string_view, 7> kSchemes = {"http", "https", "music",     "musics",
                                                      "itms", "itmss", "applemusic"};
constexpr std::array<std::string_view, 4> kKinds = {"song", "album", "playlist", "artist"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Changes A to Z alone, whatever the locale; other bytes, UTF-8 included, pass through.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Compares the whole host, so a longer name that merely contains or ends in a known one does not
// match. Expects lower case.
bool isAppleHost(const std::string& host) {
  for (const char* known :
       {hosts::kAppleMusic, hosts::kAppleMusicGeo, hosts::kAppleStore, hosts::kAppleMusicEmbed}) {
    if (host == known) return true;
  }
  return false;
}

// One to 20 digits without a leading zero, so "0" and "007" fail. Ids stay text: 20 digits can
// exceed 64 bits.
bool isNumericId(const std::string& id) {
  static const std::regex pattern("[1-9][0-9]{0,19}");
  return std::regex_match(id, pattern);
}

// After "pl." come 1 to 160 characters, the first a letter or digit.
bool isPlaylistId(const std::string& id) {
  static const std::regex pattern(R"(pl\.[A-Za-z0-9][A-Za-z0-9.\-]{0,159})");
  return std::regex_match(id, pattern);
}

// Empty pieces are kept: "a//b" gives "a", "" and "b", and empty text gives one empty piece, so
// the result is never empty. For the last piece the count is huge and substr cuts it to what is
// left.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    auto end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string authority;
  std::string path;
  std::string query;  // without "?"
};

// Splits "scheme://authority/path?query#fragment"; nothing for text that is
// not of that shape.
std::optional<ParsedUrl> parseUrl(const std::string& text) {
  // The match stops before "#", which drops the fragment. A missing query and a bare "?" both give
  // an empty query.
  static const std::regex shape(R"(^([A-Za-z][A-Za-z0-9+.\-]*)://([^/?#]*)([^?#]*)(?:\?([^#]*))?)");
  std::smatch match;
  if (!std::regex_search(text, match, shape)) return std::nullopt;
  return ParsedUrl{lowerAscii(match[1].str()), match[2].str(), match[3].str(), match[4].str()};
}

}  // namespace

// The list is lower case and compared exactly, so "US" is not found; callers lower the code first.
bool isAppleStorefront(const std::string& code) {
  return oneOf(kStorefronts, code);
}

std::optional<AppleLink> parseAppleLink(const std::string& text) {
  std::string trimmed = trimText(text);
  if (trimmed.empty() || trimmed.size() > 4096) return std::nullopt;
  if (trimmed.find_first_of(" \t\r\n\f\v\\") != std::string::npos) return std::nullopt;
  // A link pasted without its scheme is read as https. This must come before parseUrl, which needs
  // "://".
  if (trimmed.find("://") == std::string::npos) trimmed = "https://" + trimmed;
  auto url = parseUrl(trimmed);
  if (!url || !oneOf(kSchemes, url->scheme)) return std::nullopt;
  // No user name, password or port: the authority is the bare host.
  if (url->authority.find_first_of("@:") != std::string::npos) return std::nullopt;
  if (!isAppleHost(lowerAscii(url->authority))) return std::nullopt;

  std::string path = url->path;
  // Outer slashes go, so "/us/album/name/123/" becomes "us/album/name/123". A path of nothing but
  // slashes becomes empty, splits into one empty segment and is refused in the loop below.
  auto first = path.find_first_not_of('/');
  path =
      first == std::string::npos ? "" : path.substr(first, path.find_last_not_of('/') - first + 1);
  std::vector<std::string> segments = split(path, '/');
  for (const auto& segment : segments) {
    if (segment.empty()) return std::nullopt;
  }

  AppleLink link{"", kDefaultStorefront, ""};
  // The storefront may be left out: "album/123" keeps the default, while "us/album/123" sets "us"
  // and drops that segment so that the kind comes first.
  if (!oneOf(kKinds, segments.front())) {
    std::string storefront = lowerAscii(segments.front());
    if (!isAppleStorefront(storefront)) return std::nullopt;
    link.storefront = storefront;
    segments.erase(segments.begin());
  }
  // What remains is the kind, an optional name that is not checked, and the id. The size check
  // also covers a path of just a storefront, where front() would have nothing to read.
  if (segments.size() != 2 && segments.size() != 3) return std::nullopt;
  link.kind = segments.front();
  if (!oneOf(kKinds, link.kind)) return std::nullopt;
  link.id = segments.back();
  if (link.kind == "playlist") {
    if (!isPlaylistId(link.id)) return std::nullopt;
  } else {
    // Ids other than a playlist's may be written "id123", which becomes "123".
    if (link.id.rfind("id", 0) == 0) link.id.erase(0, 2);
    if (!isNumericId(link.id)) return std::nullopt;
  }

  std::vector<std::string> songIds;
  if (!url->query.empty()) {
    for (const auto& parameter : split(url->query, '&')) {
      auto equals = parameter.find('=');
      // Without "=", equals is npos and the whole parameter is the name, so a bare "i" counts as
      // an empty song id and makes the link fail below instead of passing as an album.
      if (parameter.substr(0, equals) != "i") continue;
      songIds.push_back(equals == std::string::npos ? "" : parameter.substr(equals + 1));
    }
  }
  if (!songIds.empty()) {
    // An album link with "?i=456" means that song, so album 123 becomes song 456 in the same
    // storefront. Two "i" parameters, or one on another kind, leave no clear target and are
    // refused.
    if (link.kind != "album" || songIds.size() != 1 || !isNumericId(songIds.front())) {
      return std::nullopt;
    }
    link.kind = "song";
    link.id = songIds.front();
  }
  return link;
}

bool isAppleShortLink(const std::string& text) {
  // Unlike parseAppleLink, this needs the scheme written out. The host is escaped so that its dots
  // match dots alone.
  static const std::regex pattern(
      "^https?://" + regexEscape(hosts::kAppleShort) + "/[A-Za-z0-9_-]{1,160}/?$",
      std::regex::icase);
  return std::regex_match(trimText(text), pattern);
}

Task<std::optional<std::string>> resolveAppleShortLink(std::string url, CancelToken signal) {
  http::RequestOptions options;
  options.headers = {{"Accept", "text/html"}};
  options.signal = signal;
  http::Response response = co_await http::request(url, options);
  // Where the request ended up counts, not its status; an address that is not a full link gives
  // nothing.
  if (parseAppleLink(response.url)) co_return response.url;
  co_return std::nullopt;
}

}  // namespace sondrel::catalogue
