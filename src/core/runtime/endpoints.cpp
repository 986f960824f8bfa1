/*
 * Redirects requests to other base addresses, as set in an optional endpoints.json. loadFrom reads
 * the file into a map keyed by host or host:port, and route() swaps the start of a matching URL
 * for the mapped base. Until something is loaded, route() returns URLs unchanged. splitUrl does
 * the parsing for both route() and hostWithPort.
 */
#include "core/runtime/endpoints.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/runtime/json.h"
#include "core/runtime/utf8_path.h"

namespace sondrel {

Endpoints& Endpoints::global() {
  static Endpoints instance;
  return instance;
}

std::map<std::string, std::string> Endpoints::parse(const std::string& text) {
  auto json = Json::parse(text);
  if (!json.is_object()) throw std::runtime_error("endpoints.json must hold an object");
  std::map<std::string, std::string> overrides;
  for (auto& [host, base] : json.items()) {
    if (!base.is_string()) throw std::runtime_error("endpoints.json: \"" + host + "\" is not text");
    std::string key = host;
    // splitUrl lower-cases hosts, so a key with capitals would never match without this.
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    std::string value = base.get<std::string>();
    while (!value.empty() && value.back() == '/') value.pop_back();
    // The base is stored without its trailing slashes because route() appends a path that starts
    // with one.
    overrides[key] = value;
  }
  return overrides;
}

void Endpoints::loadFrom(const std::string& dataFolder) {
  std::ifstream in(utf8Path(dataFolder) / "endpoints.json", std::ios::binary);
  // The file is optional: when it cannot be opened, the present overrides stay.
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  try {
    // The map is assigned only once parse() has accepted the whole file, so one bad entry discards
    // the file and keeps the earlier overrides.
    overrides_ = parse(text.str());
  } catch (const std::exception& error) {
    std::cerr << "ignoring endpoints.json: " << error.what() << "\n";
  }
}

UrlParts splitUrl(const std::string& url) {
  UrlParts parts;
  auto schemeEnd = url.find("://");
  // Text without "://" gives empty parts, which route() takes as a reason to leave the URL alone.
  if (schemeEnd == std::string::npos) return parts;
  parts.scheme = url.substr(0, schemeEnd);
  std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(), ::tolower);
  auto authorityStart = schemeEnd + 3;
  auto authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
  // Everything up to the last "@" is user information and is dropped: "me@Host:8080" ends as host
  // "host" and port "8080".
  auto at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  auto colon = authority.rfind(':');
  // A "]" after the last colon means the colon belongs to an IPv6 address: "[::1]" has no port,
  // while "[::1]:80" has port 80.
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    parts.port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  std::transform(authority.begin(), authority.end(), authority.begin(), ::tolower);
  parts.host = authority;
  // The fragment is cut off, since it is not sent in a request.
  auto fragment = url.find('#', authorityEnd);
  parts.pathAndQuery = url.substr(authorityEnd, fragment == std::string::npos
                                                    ? std::string::npos
                                                    : fragment - authorityEnd);
  return parts;
}

std::string Endpoints::route(const std::string& url) const {
  if (overrides_.empty()) return url;
  auto parts = splitUrl(url);
  if (parts.host.empty()) return url;
  // An entry for host and port goes before one for the host alone, and the latter covers the host
  // on any port.
  auto found = parts.port.empty() ? overrides_.end() : overrides_.find(parts.host + ":" + parts.port);
  if (found == overrides_.end()) found = overrides_.find(parts.host);
  if (found == overrides_.end()) return url;
  auto path = parts.pathAndQuery;
  // Keeps a slash between base and query: "?q=1" becomes "/?q=1", and an empty path becomes "/".
  if (path.empty() || path.front() == '?') path = "/" + path;
  return found->second + path;
}

std::string hostWithPort(const std::string& url) {
  auto parts = splitUrl(url);
  return parts.port.empty() ? parts.host : parts.host + ":" + parts.port;
}

}  // namespace sondrel
