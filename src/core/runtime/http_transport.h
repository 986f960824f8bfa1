#pragma once
// The transport under the request layer: one libcurl multi handle driven by a
// thread of its own; each exchange resumes its caller on the app thread.
//
// Lifetime: the transport is a service of the app loop's io_context. The first
// request on a loop starts it (and its thread); destroying the AppLoop stops
// the thread, drops the exchanges still in flight and joins it. Nothing else
// has to be created or stopped, and no thread outlives its loop.
//
// What one exchange does, as a browser would: follows redirects itself (at
// most 10; 301/302 turn POST into GET and 303 anything but HEAD into GET,
// dropping the body; 307/308 keep both), sends every hop to the address the
// endpoint overrides give for it, reports the final URL with the original
// hosts, keeps cookies by those hosts, offers gzip/deflate/br and HTTP/2, and
// sends no header whose value is empty.

#include <asio/execution_context.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/runtime/cancel.h"
#include "core/runtime/http.h"
#include "core/runtime/http_cookies.h"
#include "core/runtime/task.h"

namespace sondrel {
class AppLoop;
}

namespace sondrel::http {

// No response was obtained: network, TLS, too many redirects.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TimeoutError : public TransportError {
 public:
  TimeoutError() : TransportError("The request timed out.") {}
};

// One attempt as the request layer sends it.
struct Exchange {
  std::string url;
  std::string method = "GET";
  Headers headers;
  std::optional<std::string> body;
  std::int64_t timeoutMs = 0;  // for the whole exchange, redirects included; 0 = none
  CancelToken signal;
};

class HttpTransport : public asio::execution_context::service {
 public:
  using key_type = HttpTransport;
  static asio::execution_context::id id;

  explicit HttpTransport(asio::execution_context& context);
  ~HttpTransport() override;

  // The transport of the current app loop, started on first use.
  static HttpTransport& current();
  static HttpTransport& of(AppLoop& loop);

  // Throws TransportError, TimeoutError, or Cancelled when the signal fires
  // before the exchange has finished.
  Task<Response> send(Exchange exchange);

  CookieJar& cookies();

 private:
  void shutdown() override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sondrel::http
