#pragma once
// Who may talk to the bridge: only the page this process served. Every
// request names the per-process secret as its first path segment and a Host
// header naming the loopback address and our port; an Origin, when sent,
// must be ours too. This keeps out other local programs and web pages that
// reach the port through a browser or by rebinding a host name.

#include <optional>
#include <string>
#include <string_view>

namespace sondrel::server {

struct GuardedRequest {
  std::string path;
  std::string host;                   // Host header, empty when absent
  std::optional<std::string> origin;  // Origin header
};

bool allowedRequest(const GuardedRequest& request, int port, const std::string& secret);

// Whether the path's first segment is the secret, followed by "/".
bool underSecret(std::string_view path, const std::string& secret);

// The path after the secret segment ("/x/assets/a.js" -> "/assets/a.js").
std::string pathAfterSecret(const std::string& path);

// The content-security policy sent with every answer.
extern const char* const kContentSecurityPolicy;

}  // namespace sondrel::server
