/*
 * Decides from a request's path, Host and Origin whether it may be served. The secret check stands
 * alone as well, so that it can run on a bare request line before any header is known; the full
 * check adds the two address tests to it.
 */
#include "app_shell/server/request_guard.h"

#include <sodium.h>

namespace sondrel::server {

// The page talks only to the bridge and compiles no code at run time.
const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' https: data: blob:; font-src 'self'; media-src 'self' blob: https:; "
    "connect-src 'self'; worker-src 'self' blob:; object-src 'none'";

namespace {
bool sameSecret(std::string_view given, const std::string& secret) {
  // An empty secret matches nothing. The lengths must agree first, because sodium_memcmp compares
  // equally long buffers, in a time that does not tell where they differ.
  return !secret.empty() && given.size() == secret.size() &&
         sodium_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

bool loopbackHost(const std::string& host, int port) {
  auto suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}
}  // namespace

bool underSecret(std::string_view path, const std::string& secret) {
  if (path.size() < 2 || path[0] != '/') return false;
  // For "/abc/x" end is 4 and the segment is "abc"; "/abc" with no second slash is refused.
  auto end = path.find('/', 1);
  if (end == std::string_view::npos) return false;
  return sameSecret(path.substr(1, end - 1), secret);
}

bool allowedRequest(const GuardedRequest& request, int port, const std::string& secret) {
  if (!loopbackHost(request.host, port)) return false;
  if (request.origin &&
      !(request.origin->rfind("http://", 0) == 0 && loopbackHost(request.origin->substr(7), port)))
    return false;
  return underSecret(request.path, secret);
}

std::string pathAfterSecret(const std::string& path) {
  // Cuts the first segment without checking it, so the secret must be tested beforehand. "/x"
  // alone gives "/".
  auto end = path.find('/', 1);
  return end == std::string::npos ? "/" : path.substr(end);
}

}  // namespace sondrel::server
