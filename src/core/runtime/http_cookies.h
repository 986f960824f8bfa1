#pragma once
// The transport's cookie store: in memory, shared by all requests, kept by the
// logical URL (the host a request was meant for, not the address an endpoint
// override sent it to), so cookies set by a fixture or mirror apply to the
// service they stand in for. Safe to use from any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::http {

class CookieJar {
 public:
  // Takes one Set-Cookie header value received for `url`.
  void store(const std::string& url, const std::string& setCookie);
  // The Cookie header value to send to `url`, or nothing.
  std::optional<std::string> headerFor(const std::string& url) const;
  void clear();

 private:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, no leading dot
    bool hostOnly = true;
    std::string path;
    bool secure = false;
    std::optional<std::int64_t> expiresMs;  // session cookie when empty
  };
  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;
};

}  // namespace sondrel::http
