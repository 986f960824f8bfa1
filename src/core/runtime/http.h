#pragma once
// The request layer: every web request of the core goes through it. It sends
// a desktop-browser identity, arms a timeout per attempt, retries retryable
// statuses and transport failures with back-off, and offers readers that turn
// failure statuses into HttpError. The transport under it (http_transport.h)
// starts with the first request on an app loop and ends with that loop.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime/cancel.h"
#include "core/runtime/clock.h"
#include "core/runtime/json.h"
#include "core/runtime/task.h"

namespace sondrel::http {

inline constexpr const char* BROWSER_UA =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/141.0.0.0 Safari/537.36";

using Headers = std::vector<std::pair<std::string, std::string>>;

// Waits through the current clock (tests swap in a fake one).
using sondrel::sleep;

struct RequestOptions {
  std::int64_t timeoutMs = 20000;  // per attempt; 0 or less: no limit
  int retries = 2;                 // further attempts after the first
  CancelToken signal;
  Headers headers;  // later entries replace earlier ones of the same name
  std::string method = "GET";
  std::optional<std::string> body;
};

struct Response {
  int status = 0;
  Headers headers;  // names in lower case, in arrival order
  std::string url;  // final URL after redirects, with the original hosts
  std::string body;

  // The first header of that name (any case), or nothing.
  std::optional<std::string> header(const std::string& name) const;
};

// "HTTP <status> for <host[:port]>"
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const std::string& url);
  int status;
};

// Answers the response, whatever its status once retries are spent; throws
// only when no response was obtained (transport failure, timeout, Cancelled).
Task<Response> request(std::string url, RequestOptions options = {});
// Readers: throw HttpError for a final status outside 200-299; getJson
// throws when the body is not JSON or nests too deep.
Task<Json> getJson(std::string url, RequestOptions options = {});
Task<std::string> getText(std::string url, RequestOptions options = {});
Task<std::vector<std::uint8_t>> getBytes(std::string url, RequestOptions options = {});

}  // namespace sondrel::http

namespace sondrel {
using http::HttpError;
}
