/*
 * Parses Set-Cookie values into cookies held in memory and picks those that fit a request URL.
 * store reads the whole value before it takes the mutex, then replaces the cookie with the same
 * name, domain and path. headerFor filters by expiry, scheme, host and path under the same mutex
 * and joins the matches. Both take host and path from the URL through the same helpers, so stored
 * and requested values compare alike.
 */
#include "core/runtime/http_cookies.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/runtime/endpoints.h"

namespace sondrel::http {
namespace {

// Cookie expiry is a calendar time, so this reads the wall clock and not a steady one.
std::int64_t wallNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

// A URL with no path, or with only a query such as "?q=1", counts as "/", so the result always
// starts with a slash.
std::string pathOf(const std::string& url) {
  auto path = splitUrl(url).pathAndQuery;
  path = path.substr(0, path.find('?'));
  return path.empty() || path.front() != '/' ? "/" : path;
}

// The folder of the request path, used when a cookie names no path.
std::string defaultPath(const std::string& requestPath) {
  // "/a/b" gives "/a", while "/a" and "/" both give "/".
  auto slash = requestPath.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : requestPath.substr(0, slash);
}

// The dot check compares whole labels: "shop.example.org" matches "example.org", but
// "myexample.org" does not.
bool domainMatches(const std::string& host, const std::string& domain) {
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

// "/docs" covers "/docs" and "/docs/a" but not "/docsold". cookiePath must not be empty because
// back() is read; store keeps only paths that start with "/".
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (!requestPath.starts_with(cookiePath)) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
         requestPath[cookiePath.size()] == '/';
}

}  // namespace

void CookieJar::store(const std::string& url, const std::string& setCookie) {
  auto host = splitUrl(url).host;
  if (host.empty()) return;
  auto firstEnd = setCookie.find(';');
  auto pair = setCookie.substr(0, firstEnd);
  auto equals = pair.find('=');
  if (equals == std::string::npos) return;
  Cookie cookie;
  cookie.name = trim(pair.substr(0, equals));
  cookie.value = trim(pair.substr(equals + 1));
  if (cookie.name.empty()) return;
  cookie.domain = host;
  cookie.path = defaultPath(pathOf(url));

  std::optional<std::int64_t> maxAgeMs;
  // Stands on the semicolon before the next attribute; with no semicolon the loop does not run.
  std::size_t position = firstEnd;
  while (position != std::string::npos) {
    auto next = setCookie.find(';', position + 1);
    auto attribute = setCookie.substr(
        position + 1, next == std::string::npos ? std::string::npos : next - position - 1);
    position = next;
    auto split = attribute.find('=');
    auto name = lower(trim(attribute.substr(0, split)));
    auto value = split == std::string::npos ? std::string() : trim(attribute.substr(split + 1));
    if (name == "domain" && !value.empty()) {
      auto domain = lower(value.front() == '.' ? value.substr(1) : value);
      // A Domain that does not cover the sending host discards the whole cookie and leaves the
      // stored ones untouched.
      if (!domainMatches(host, domain)) return;
      cookie.domain = domain;
      cookie.hostOnly = false;
    } else if (name == "path" && !value.empty() && value.front() == '/') {
      cookie.path = value;
    } else if (name == "secure") {
      cookie.secure = true;
    } else if (name == "max-age") {
      char* end = nullptr;
      auto seconds = std::strtoll(value.c_str(), &end, 10);
      if (!value.empty() && *end == '\0') maxAgeMs = wallNowMs() + seconds * 1000;
    } else if (name == "expires" && !cookie.expiresMs) {
      // A date that cannot be parsed answers -1 and sets no expiry; the first usable date wins
      // over later ones.
      auto seconds = curl_getdate(value.c_str(), nullptr);
      if (seconds != -1) cookie.expiresMs = static_cast<std::int64_t>(seconds) * 1000;
    }
  }
  // Max-Age beats Expires, whichever of them came first.
  if (maxAgeMs) cookie.expiresMs = maxAgeMs;

  std::lock_guard lock(mutex_);
  // Erasing comes before the expiry check, so a server can delete a cookie by sending it again
  // already expired.
  std::erase_if(cookies_, [&](const Cookie& kept) {
    return kept.name == cookie.name && kept.domain == cookie.domain && kept.path == cookie.path;
  });
  if (cookie.expiresMs && *cookie.expiresMs <= wallNowMs()) return;
  cookies_.push_back(std::move(cookie));
}

std::optional<std::string> CookieJar::headerFor(const std::string& url) const {
  auto parts = splitUrl(url);
  if (parts.host.empty()) return std::nullopt;
  auto path = pathOf(url);
  auto now = wallNowMs();
  std::vector<const Cookie*> matching;
  // matching points into cookies_, so the lock has to last until the header text is built.
  std::lock_guard lock(mutex_);
  for (auto& cookie : cookies_) {
    // Expired cookies are only skipped here; they stay stored until replaced or cleared.
    if (cookie.expiresMs && *cookie.expiresMs <= now) continue;
    if (cookie.secure && parts.scheme != "https") continue;
    if (cookie.hostOnly ? parts.host != cookie.domain : !domainMatches(parts.host, cookie.domain))
      continue;
    if (!pathMatches(path, cookie.path)) continue;
    matching.push_back(&cookie);
  }
  if (matching.empty()) return std::nullopt;
  // More specific paths first, as browsers send them.
  std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    // Paths of equal length keep the order in which they were stored.
    return a->path.size() > b->path.size();
  });
  std::string header;
  for (auto* cookie : matching) {
    if (!header.empty()) header += "; ";
    header += cookie->name + "=" + cookie->value;
  }
  return header;
}

void CookieJar::clear() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

}  // namespace sondrel::http
