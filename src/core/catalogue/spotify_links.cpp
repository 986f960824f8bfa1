#include "core/catalogue/spotify_links.h"

#include <regex>

#include "core/catalogue/link_text.h"
#include "core/catalogue/service_hosts.h"
#include "core/runtime/http.h"

namespace sondrel::catalogue {

namespace {

const char* kKinds = "(track|album|playlist|artist|show|episode)";

const std::regex& uriPattern() {
  static const std::regex pattern(std::string("spotify:") + kKinds + ":([A-Za-z0-9]{22})",
                                  std::regex::icase);
  return pattern;
}

const std::regex& webPattern() {
  static const std::regex pattern(regexEscape(hosts::kSpotifyWeb) +
                                      "/(?:intl-[a-z-]+/)?(?:embed/)?" + kKinds +
                                      "/([A-Za-z0-9]{22})",
                                  std::regex::icase);
  return pattern;
}

// A full link as it appears in a short link's landing page.
const std::regex& landingPattern() {
  static const std::regex pattern("https://" + regexEscape(hosts::kSpotifyWeb) +
                                  "/[a-z-]+/[A-Za-z0-9]{22}");
  return pattern;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<SpotifyLink> parseSpotifyLink(const std::string& text) {
  std::string trimmed = trimText(text);
  std::smatch match;
  if (std::regex_search(trimmed, match, uriPattern()) ||
      std::regex_search(trimmed, match, webPattern())) {
    return SpotifyLink{lowerAscii(match[1].str()), match[2].str()};
  }
  return std::nullopt;
}

bool isSpotifyShortLink(const std::string& text) {
  static const std::regex pattern("^https?://" + regexEscape(hosts::kSpotifyShort) + "/",
                                  std::regex::icase);
  return std::regex_search(trimText(text), pattern);
}

Task<std::optional<std::string>> resolveSpotifyShortLink(std::string url, CancelToken signal) {
  http::RequestOptions options;
  options.headers = {{"Accept", "text/html"}};
  options.signal = signal;
  http::Response response = co_await http::request(url, options);
  if (parseSpotifyLink(response.url)) co_return response.url;
  std::smatch match;
  if (std::regex_search(response.body, match, landingPattern())) co_return match[0].str();
  co_return std::nullopt;
}

}  // namespace sondrel::catalogue
